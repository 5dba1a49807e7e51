#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace vantle {

// Return and Enter press the button the keys are on, as Space does, in every
// window of the program: as in GTK programs and Qt's own dialogs, the focused
// button comes before a screen's default action (a window shortcut on
// Return). Text fields keep their own Return.
class ButtonReturnKey : public QObject {
    Q_OBJECT
public:
    // Puts the rule on the whole application, once.
    static void install();

    // Return or Enter, with no modifier but the keypad's.
    static bool isReturn(const QKeyEvent* event);
    // Whether Return presses `widget` now: an enabled button with the
    // keyboard focus, the one whose ring shows (a button whose focus came
    // only with its window leaves Return to the screen).
    static bool takesReturn(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonReturnKey(QObject* parent) : QObject(parent) {}
};

} // namespace vantle
