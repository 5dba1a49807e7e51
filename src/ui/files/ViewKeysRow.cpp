#include "ViewKeysRow.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>

namespace vantle {

ViewKeysRow::ViewKeysRow(QAbstractItemView* view) : QObject(view), m_object(view), m_hasKeys(view->hasFocus()) {
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!m_hasKeys && current.isValid())
            setAside();
    });
}

QAbstractItemView* ViewKeysRow::view() const {
    // None while the widget's destructor runs (it takes the keys from the
    // view after the view's own part is gone).
    return qobject_cast<QAbstractItemView*>(m_object);
}

QModelIndex ViewKeysRow::index() const {
    if (m_hasKeys)
        return view() ? view()->currentIndex() : QModelIndex();
    return m_aside;
}

void ViewKeysRow::setAside() {
    if (QAbstractItemView* v = view()) {
        m_aside = v->currentIndex();
        v->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

bool ViewKeysRow::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* v = watched == m_object ? view() : nullptr;
    if (v && event->type() == QEvent::FocusIn) {
        // Before the view's own handler, which makes the first row current
        // when none is.
        m_hasKeys = true;
        if (m_aside.isValid() && !v->currentIndex().isValid()) {
            // A field open on the row (a rename) would take the keys as its
            // row becomes current: they came back to the view.
            QWidget* field = v->indexWidget(m_aside);
            const Qt::FocusPolicy policy = field ? field->focusPolicy() : Qt::NoFocus;
            if (field)
                field->setFocusPolicy(Qt::NoFocus);
            v->selectionModel()->setCurrentIndex(m_aside, QItemSelectionModel::NoUpdate);
            if (field)
                field->setFocusPolicy(policy);
        }
        m_aside = QModelIndex();
    } else if (v && event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // A menu over the view leaves it the keys' widget, and gives them
        // back to its row.
        m_hasKeys = false;
        if (v->currentIndex().isValid())
            setAside();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantle
