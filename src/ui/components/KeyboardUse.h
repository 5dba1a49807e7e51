#pragma once

#include <QObject>

class QWidget;

namespace vantle {

// Whether the person is using the keyboard: a key was pressed since the
// last press of a mouse button. Qt also passes the focus on with the Tab
// reason when the focused widget is hidden or a section changes under a
// click, which must not read as a keyboard focus to a mouse user.
class KeyboardUse : public QObject {
    Q_OBJECT
public:
    // Watches the application from its first call on: call it before keys
    // can reach the widgets that ask (from their constructors).
    static KeyboardUse& shared();
    static void install() { shared(); }

    bool inUse() const { return m_inUse; }

    // `window` is being opened now: when the person is using keys, the
    // control that first gets the keys in it (at once when it has them
    // already) shows its ring, as after a Tab; opened by a click, it does
    // not.
    static void ringFirstFocus(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardUse();

    bool m_inUse = false;
};

// Whether a focus that came with the Tab reasons came without keys: Qt
// hands the focus on with them when the focused widget is hidden or
// disabled, whatever the person used.
bool handedOnWithoutKeys(Qt::FocusReason reason);

// Whether a focus that came for `reason` shows the keyboard's focus ring:
// moved by Tab or Shift+Tab while the keyboard is in use, by a shortcut, or
// by code that moves the keys on purpose (`codeCounts`, the other reason:
// a modal putting them on its button).
bool focusCameByKeys(Qt::FocusReason reason, bool codeCounts = true);

} // namespace vantle
