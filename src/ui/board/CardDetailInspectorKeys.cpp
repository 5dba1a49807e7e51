#include "CardDetailInspector.h"

#include "BoardView.h"
#include "CardListView.h"
#include "CardView.h"
#include "InspectorCover.h"

#include "ui/components/DroppedKeySign.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/TextEditingKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace vantle {

// ---- Where the keys go, and what they do in the inspector ----

bool CardDetailInspector::focusNextPrevChild(bool next) {
    ScreenTabOrder::apply(this);
    if (InspectorCover::focusNextPrev(this, next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool CardDetailInspector::takeKeys() {
    const QList<QWidget*> controls = ScreenTabOrder::apply(this);
    if (controls.isEmpty())
        return false;
    controls.first()->setFocus(Qt::TabFocusReason);
    return true;
}

bool CardDetailInspector::giveKeysTo(QWidget* window, const QString& cardId) {
    if (!window)
        return false;
    // The newest: one of the same card may still be sliding out.
    const QList<CardDetailInspector*> inspectors = window->findChildren<CardDetailInspector*>();
    for (auto it = inspectors.crbegin(); it != inspectors.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->m_model->card().id == cardId)
            return (*it)->takeKeys();
    }
    return false;
}

void CardDetailInspector::focusTileLater(QWidget* window, const QString& cardId, const QString& columnId) {
    if (!window || (cardId.isEmpty() && columnId.isEmpty()))
        return;
    // After the board has taken in the change; the inspector may be gone.
    QTimer::singleShot(0, window, [window, cardId, columnId] {
        if (!cardId.isEmpty()) {
            // Keys closed the inspector (Escape, or a confirmed delete): the
            // tile shows it has them, scrolled into view.
            for (BoardView* board : window->findChildren<BoardView*>())
                if (board->isVisible() && board->focusCard(cardId))
                    return;
            for (CardListView* list : window->findChildren<CardListView*>()) {
                if (CardView* tile = list->tileFor(cardId); tile && tile->isVisible()) {
                    tile->setFocus(Qt::ShortcutFocusReason);
                    return;
                }
            }
        }
        if (cardId.isEmpty())
            for (BoardView* board : window->findChildren<BoardView*>())
                if (board->isVisible() && board->focusColumn(columnId))
                    return;
    });
}

bool CardDetailInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            m_model->submitTitle();
            return true;
        }
    }
    if ((watched == m_title || watched == m_description) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_model->handleKey(Qt::Key_Escape, true);
            return true;
        }
    }
    if ((watched == m_title || watched == m_description) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Another window or a popup taking the keys leaves the field being
        // edited: it is still the window's focus and the caret comes back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool in = event->type() == QEvent::FocusIn;
        if (in || (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason))
            m_model->setFieldFocused(watched == m_title ? CardInspectorModel::TextField::title
                                                        : CardInspectorModel::TextField::description,
                                     in);
    }
    if ((watched == m_description || watched == m_title) &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // Tab is text in the description; Ctrl+Tab and Ctrl+Shift+Tab leave
        // it, and the title too, which wraps like it (and reads as text of
        // several lines) though Tab already leaves it.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
            } else {
                const bool backwards =
                    key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                focusNextPrevChild(!backwards);
            }
            return true;
        }
    }
    if (watched == m_title && event->type() == QEvent::FocusIn) {
        // The caret goes to the end once the field has settled; back from a
        // menu (the Edit items act on it) the selection stays.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            QTimer::singleShot(0, m_title, [title = m_title] { title->moveCursor(QTextCursor::End); });
    }
    if (watched == m_description && event->type() == QEvent::FocusOut)
        m_model->descriptionFocusLost();
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The rule marks the title being edited; the description's
        // placeholder gives way to the caret.
        if (watched == m_title)
            m_titleRule->setVisible(event->type() == QEvent::FocusIn);
        if (watched == m_description)
            m_description->setPlaceholderText(event->type() == QEvent::FocusIn ? QString()
                                                                               : QString::fromUtf8(kDescriptionPlaceholder));
    }
    if (watched == m_title && event->type() == QEvent::Resize)
        m_titleRule->setGeometry(0, m_title->height() - 1, m_title->width(), 1);
    if ((watched == m_title || watched == m_description) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [self = QPointer<CardDetailInspector>(this)] {
            if (self)
                self->fitTextHeights();
        });
    return QWidget::eventFilter(watched, event);
}

bool CardDetailInspector::isDeleteKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Backspace && event->modifiers() == Qt::ControlModifier;
}

bool CardDetailInspector::event(QEvent* event) {
    // From a control inside the inspector (a text keeps the key for its
    // words) Ctrl+Backspace is the card's, before any window command.
    if (event->type() == QEvent::ShortcutOverride && isDeleteKey(static_cast<QKeyEvent*>(event)) &&
        !TextEditingKeys::isEditableText(QApplication::focusWidget())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CardDetailInspector::keyPressEvent(QKeyEvent* event) {
    if (isDeleteKey(event) && !TextEditingKeys::isEditableText(QApplication::focusWidget())) {
        m_model->requestDelete();
        return;
    }
    if (m_model->handleKey(event->key(), textFieldHasFocus()) == CardInspectorModel::KeyResult::handled)
        return;
    // The panel keeps the keys after Return ended the title's editing:
    // what is typed there goes nowhere, said by the sign.
    const bool typing = !event->text().isEmpty() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (hasFocus() && typing) {
        DroppedKeySign::give();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vantle
