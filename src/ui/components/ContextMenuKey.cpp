#include "ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vantle {

void ContextMenuKey::install() {
    if (!qApp || qApp->findChild<ContextMenuKey*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ContextMenuKey(qApp));
}

bool ContextMenuKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier ||
        widget != QApplication::focusWidget() || !widget->isEnabled())
        return QObject::eventFilter(watched, event);
    if (key->isAutoRepeat())
        return true;
    // Where the Menu key's menu goes: by the caret, the current row, or the
    // middle of the widget, never at the pointer.
    const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
    QApplication::sendEvent(widget, &menu);
    return true;
}

} // namespace vantle
