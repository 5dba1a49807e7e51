#pragma once

#include "platform/GlobalShortcut.h"

#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantle {

class X11Connection;

// Global keys grabbed on the X11 root window (X11 and XWayland), with the
// Caps Lock and Num Lock variants, so the keys work whatever lock is on,
// and taken again where a new keyboard map puts their letter. Acts on the
// release of the key after its press; key repeat while the keys are held
// does not count, and never leaves the keyboard frozen. The press turns the server's grab of the keys
// into a grab of the whole keyboard, which lasts past the release: the keys
// typed meanwhile reach this connection, in order, and no other window.
// Every press the server's grab takes ends in the keyboard let go, whatever
// else its state carries (mouse buttons, locks, the layout's group); one
// that is not the shortcut goes on to the window in front.
class X11GlobalShortcut : public GlobalShortcut {
    Q_OBJECT
public:
    explicit X11GlobalShortcut(QObject* parent = nullptr);
    ~X11GlobalShortcut() override;

    bool bind(const QString& name, QKeyCombination keys, QString* problem) override;
    void unbind(const QString& name) override;
    QList<HeldKey> takeHeldKeys() override;
    bool holdsKeyboard() const { return m_holding; }

private:
    struct Binding {
        QString name;
        QKeyCombination keys;
        QList<quint8> keycodes;
        quint16 modifiers = 0;
        bool pressed = false;
    };

    void readEvents();
    // The events waiting on the connection.
    std::vector<xcb_generic_event_t*> pendingEvents();
    // Takes the key events in (and frees them all); the names whose keys
    // were let go.
    QStringList handle(std::vector<xcb_generic_event_t*> events);
    // handle() until no event waits; the names whose keys were let go.
    QStringList drain();
    void roundTrip();
    void holdKeyboard(quint32 time);
    void letKeyboardGo();
    std::optional<HeldKey> heldKeyFor(quint8 keycode, quint16 state);
    qsizetype indexOf(const QString& name) const;
    enum class GrabResult { grabbed, taken, refused };

    // The modifiers that carry Num Lock, Alt and Super on this server.
    void readModifierMasks();
    // The keys on this server's keyboard map.
    Binding bindingFor(const QString& name, QKeyCombination keys) const;
    GrabResult grab(const Binding& binding);
    // Why keys were not had, as the user reads it.
    static QString refusal(GrabResult result, const QString& keysText);
    // Takes the bindings' keys again where the keyboard map now puts them.
    void followKeyMap();
    void ungrab(const Binding& binding);
    void ungrab(const Binding& binding, const QList<quint16>& variants);
    QList<quint16> lockVariants() const;

    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<Binding> m_bindings;
    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0;
    quint16 m_superMask = 0;
    bool m_holding = false;
    QList<HeldKey> m_held;
    QTimer m_holdLimit;
    xcb_key_symbols_t* m_symbols = nullptr;
};

} // namespace vantle
