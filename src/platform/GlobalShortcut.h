#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

namespace vantle {

// Keys held for the whole desktop under a name. A test replaces it.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The longest the keyboard stays held after a press (see takeHeldKeys).
    static constexpr int kKeyHoldLimitMs = 5000;

    // A key typed while the keyboard was held.
    struct HeldKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        friend bool operator==(const HeldKey&, const HeldKey&) = default;
    };

    // Takes `keys` for the desktop under `name`, in place of the keys the
    // name held. The earlier keys are let go only once the new ones are
    // held: when these cannot be had (another program holds them, or there
    // is no display server to ask), the earlier keys stay and the answer is
    // false, with the reason in `problem`.
    virtual bool bind(const QString& name, QKeyCombination keys, QString* problem) = 0;
    // Lets go of the keys bound for `name`, if any.
    virtual void unbind(const QString& name) { Q_UNUSED(name) }

    // From the press of bound keys, the keys typed anywhere on the desktop
    // wait here rather than reach the window in front, so that what is
    // typed right after the shortcut goes where the shortcut leads: this
    // lets the keyboard go and hands over what was typed since, in order.
    // Unclaimed, the keyboard is let go after kKeyHoldLimitMs and what
    // waited is dropped (holdEnding() comes first).
    virtual QList<HeldKey> takeHeldKeys() { return {}; }

    // The keys as a user reads them, "Ctrl+Alt+S".
    static QString displayText(QKeyCombination keys);

signals:
    // The bound keys were let go (after having been pressed).
    void released(const QString& name);
    // The keyboard held since a press is about to be let go unclaimed, and
    // what waited dropped: whoever still means to take the keys takes them
    // now (takeHeldKeys).
    void holdEnding();
    // The keys of `name` are no longer held (a new keyboard map put the
    // letter where they cannot be had); `problem` says why. bind() takes
    // them again when they can be had.
    void lost(const QString& name, const QString& problem);
    // The keyboard's map changed: keys that could not be had may be now.
    void keyMapChanged();
};

} // namespace vantle
