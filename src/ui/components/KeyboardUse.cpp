#include "KeyboardUse.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace vantle {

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
    case QEvent::Shortcut:
        m_inUse = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        m_inUse = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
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
