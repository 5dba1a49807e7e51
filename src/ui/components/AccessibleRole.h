#pragma once

#include <QAccessible>

class QWidget;

namespace vantle {

// Gives a widget the role a screen reader should announce when its class
// says too little: a plain widget drawn as a window, a dialog or an alert,
// a drawn button that acts as one radio button of a group, a container
// that groups such buttons. Set once, in the widget's constructor.
class AccessibleRole {
public:
    static void set(QWidget* widget, QAccessible::Role role);
    static QAccessible::Role of(const QWidget* widget);
};

} // namespace vantle
