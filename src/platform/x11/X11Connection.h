#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

namespace vantle {

// One connection of our own to the X server, apart from the GUI's, so that
// waiting for another program's answer never holds the GUI thread.
class X11Connection {
public:
    // Connects to $DISPLAY; check isOpen().
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isOpen() const { return m_connection && !xcb_connection_has_error(m_connection); }
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name);
    // A window property of 32-bit items, its first item.
    std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // All 32-bit items of a window property.
    QList<quint32> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace vantle
