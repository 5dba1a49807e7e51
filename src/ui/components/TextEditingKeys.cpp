#include "TextEditingKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantle {

void TextEditingKeys::install() {
    if (!qApp || qApp->findChild<TextEditingKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TextEditingKeys(qApp));
}

bool TextEditingKeys::isText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool TextEditingKeys::isEditableText(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

bool TextEditingKeys::isWordDeleteKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord);
}

bool TextEditingKeys::isStandardEditKey(const QKeyEvent* event, bool editable) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        return true;
    return editable && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
                        event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste));
}

bool TextEditingKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched->isWidgetType() &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason &&
        isText(static_cast<QWidget*>(watched))) {
        // The menu bar holds the keys only while a menu opened by Alt or F10
        // is used; its Edit items act on this text, which keeps its
        // selection as it does for a menu opened by a click.
        QFocusEvent asPopup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &asPopup);
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editable = isEditableText(widget);
        if (widget->hasFocus() && isText(widget) &&
            ((editable && isWordDeleteKey(key)) || isStandardEditKey(key, editable))) {
            // Delivered to the text as a key press, not to a shortcut.
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantle
