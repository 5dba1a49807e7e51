#pragma once

#include <QObject>

class QWidget;

namespace vantle {

// Whether the person is using keys: the last press of theirs was a key, not
// a button of the pointer. A window opened by keys (a shortcut, Return on a
// button) shows the focus ring on the control that first takes the keys in
// it at once, as it would after a Tab; one opened by a click does not.
class KeyboardUse : public QObject {
    Q_OBJECT
public:
    // Follows the presses of the whole application, once.
    static void install();
    static bool inUse();

    // `window` is being opened now: when the person is using keys, the
    // control that first gets the keys in it (at once when it has them
    // already) shows its ring.
    static void ringFirstFocus(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardUse(QObject* parent) : QObject(parent) {}
};

} // namespace vantle
