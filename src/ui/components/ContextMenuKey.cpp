/*
 * Installs one application-wide event filter that turns a Shift+F10 press on the focused, enabled
 * widget into a keyboard context menu event. Other events pass on unchanged.
 */
#include "ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace vantle::ContextMenuKey {
namespace {

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // The keypad flag is masked off, but further modifiers disqualify the press, so
        // Ctrl+Shift+F10 goes through. The focus test skips parents that the same press reaches
        // when it is passed up.
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier ||
            widget != QApplication::focusWidget() || !widget->isEnabled())
            return QObject::eventFilter(watched, event);
        // Holding the keys down is swallowed here, so repeats neither open more menus nor reach
        // the widget.
        if (key->isAutoRepeat())
            return true;
        // Where the Menu key's menu goes: by the caret, the current row, or
        // the middle of the widget, never at the pointer.
        const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
        QApplication::sendEvent(widget, &menu);
        return true;
    }
};

} // namespace

void install() {
    static QPointer<Filter> installed;
    if (!qApp || installed)
        return;
    // The application owns the filter, and the QPointer goes null with it, so install() works
    // again for a later application.
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace vantle::ContextMenuKey
