#include "RowHoverFade.h"

#include "SidebarMotion.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>

namespace vantle {

RowHoverFade::RowHoverFade(QAbstractItemView* view, KeyOf keyOf)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_keyOf(std::move(keyOf)) {
    view->setMouseTracking(true);
    m_viewport->installEventFilter(this);
}

qreal RowHoverFade::strength(const QString& key) const {
    const AnimatedValue* fade = m_fades.value(key);
    return fade ? fade->value() : 0.0;
}

bool RowHoverFade::eventFilter(QObject* watched, QEvent* event) {
    // Only the viewport is asked for: the list may be half gone while the
    // viewport still hears its last events.
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseMove:
            hover(m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Enter:
            hover(m_view->indexAt(static_cast<QEnterEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave: hover(QModelIndex()); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowHoverFade::hover(const QModelIndex& index) {
    const QString key = index.isValid() ? m_keyOf(index) : QString();
    if (key == m_hovered)
        return;
    // The pointing hand over a row, the list's own cursor elsewhere.
    if (!m_viewport)
        return;
    if (key.isEmpty())
        m_viewport->unsetCursor();
    else
        m_viewport->setCursor(Qt::PointingHandCursor);
    const QString left = std::exchange(m_hovered, key);
    if (!left.isEmpty())
        if (AnimatedValue* fade = m_fades.value(left))
            fade->moveTo(0.0, m_viewport->isVisible());
    if (key.isEmpty())
        return;
    AnimatedValue* fade = m_fades.value(key);
    if (!fade) {
        fade = new AnimatedValue(0.0, [this](qreal) { repaint(); }, this);
        // A row faded out is forgotten.
        connect(fade, &AnimatedValue::settled, this, [this, key](qreal value) {
            if (value == 0.0 && key != m_hovered)
                if (AnimatedValue* done = m_fades.take(key))
                    done->deleteLater();
        });
        m_fades.insert(key, fade);
    }
    fade->moveTo(1.0, m_viewport->isVisible());
}

void RowHoverFade::repaint() {
    // The rows move with the list; the visible part is cheap to redraw.
    if (m_viewport)
        m_viewport->update();
}

} // namespace vantle
