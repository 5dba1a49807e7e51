#pragma once

#include <QByteArray>

#include <cstdint>

namespace vantle {

// Questions to the X server about the manager selections of the desktop
// (the compositor's, the tray's), over Qt's own connection. Every answer is
// "no" away from X11.
class X11Selection {
public:
    // The display's X screen (":0.1" names screen 1), the <n> of the
    // "_NET_WM_CM_S<n>" and "_NET_SYSTEM_TRAY_S<n>" selections.
    static int screenNumber();
    // The selection's name for this display's screen: prefix + number.
    static QByteArray forScreen(const char* prefix);
    // The atom of `name`, 0 when it does not exist (or without X11).
    static uint32_t atom(const QByteArray& name, bool onlyIfExists = true);
    // The window owning the selection, 0 when nobody does.
    static uint32_t owner(const QByteArray& name);
    // All 32-bit items of a property of `window`.
    static QList<uint32_t> cardinals(uint32_t window, const QByteArray& property);
    // Whether Qt talks to an X server.
    static bool available();
};

} // namespace vantle
