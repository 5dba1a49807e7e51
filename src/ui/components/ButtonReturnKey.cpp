#include "ButtonReturnKey.h"

#include "InteractiveButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vantle {

void ButtonReturnKey::install() {
    if (!qApp || qApp->findChild<ButtonReturnKey*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ButtonReturnKey(qApp));
}

bool ButtonReturnKey::isReturn(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool ButtonReturnKey::takesReturn(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || !button->isEnabled() || !button->isVisible() || !button->hasFocus())
        return false;
    if (const auto* interactive = qobject_cast<const InteractiveButton*>(button))
        return interactive->hasKeyboardFocus();
    return true;
}

bool ButtonReturnKey::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (!isReturn(key) || widget != QApplication::focusWidget() || !takesReturn(widget))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // A key press for the button, not for the window's default action.
        key->accept();
        return true;
    }
    // A held key presses once, as Space does.
    if (key->isAutoRepeat())
        return true;
    // Pressed as Space presses it, so a button that opens a menu opens it
    // and a toggle toggles; released at once.
    QPointer<QWidget> button(widget);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    if (button) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &release);
    }
    return true;
}

} // namespace vantle
