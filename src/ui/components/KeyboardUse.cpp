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

bool keysInUse = false;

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

void KeyboardUse::install() {
    if (!qApp || qApp->findChild<KeyboardUse*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new KeyboardUse(qApp));
}

bool KeyboardUse::inUse() { return keysInUse; }

bool KeyboardUse::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // A modifier alone is no use of keys yet (Ctrl held for a click).
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            break;
        default:
            keysInUse = true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        keysInUse = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardUse::ringFirstFocus(QWidget* window) {
    if (!keysInUse || !window)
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

} // namespace vantle
