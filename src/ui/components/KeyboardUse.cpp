#include "KeyboardUse.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace vantle {

namespace {

// A modifier alone is no use of keys yet (Ctrl held for a click).
bool isModifierAlone(const QEvent* event) {
    switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// The control shows its focus as after a Tab: every control of the program
// decides its ring from the reason the keys came by. Nothing moves, so
// nothing new is told to a screen reader.
void ringFocusOf(QWidget* control) {
    if (!control || !control->hasFocus())
        return;
    QFocusEvent tabbed(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(control, &tabbed);
    control->update();
}

} // namespace

KeyboardUse& KeyboardUse::shared() {
    // One per application (tests make more than one in turn).
    static QPointer<KeyboardUse> use;
    if (!use)
        use = new KeyboardUse;
    return *use;
}

KeyboardUse::KeyboardUse() {
    // Lives as long as the application: its filter goes with it.
    setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardUse::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // A key that a shortcut takes never arrives as a key press.
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (!isModifierAlone(event))
            m_inUse = true;
        break;
    case QEvent::Shortcut:
        m_inUse = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        m_inUse = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardUse::ringFirstFocus(QWidget* window) {
    if (!shared().inUse() || !window)
        return;
    // After the window's own focus handling of this turn (a dialog's, the
    // activation's), which decides the control.
    const auto ringLater = [](QWidget* control) {
        QTimer::singleShot(0, control, [control = QPointer<QWidget>(control)] { ringFocusOf(control); });
    };
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window) {
        ringLater(focus);
        return;
    }
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(qApp, &QApplication::focusChanged, window,
                              [watch, window, ringLater](QWidget*, QWidget* now) {
                                  if (!now || now->window() != window)
                                      return;
                                  QObject::disconnect(*watch);
                                  ringLater(now);
                              });
}

bool handedOnWithoutKeys(Qt::FocusReason reason) {
    return (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !KeyboardUse::shared().inUse();
}

bool focusCameByKeys(Qt::FocusReason reason, bool codeCounts) {
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        return !handedOnWithoutKeys(reason);
    return reason == Qt::ShortcutFocusReason || (codeCounts && reason == Qt::OtherFocusReason);
}

} // namespace vantle
