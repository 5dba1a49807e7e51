/*
 * Reads atoms and 32-bit window properties over a private xcb connection. Each lookup sends a
 * request and blocks for its reply; a failed one gives no atom or an empty list. Lookups don't
 * check the connection themselves, so `isOpen` comes first.
 */
#include "X11Connection.h"

#include <QList>

#include <cstdlib>
#include <cstring>

namespace vantle {

X11Connection::X11Connection() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // A failed connection is still a non-null object, which the destructor must release.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // A display of ":0.1" gives screen 1, one step along the list. If the list ends early, the
    // root stays 0.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_root = it.data->root;
}

X11Connection::~X11Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t X11Connection::atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QList<quint32> X11Connection::cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    QList<quint32> items;
    // The length limit counts 32-bit units, so at most 4,096 items are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
        for (int i = 0; i < count; ++i)
            items << values[i];
    }
    std::free(reply);
    return items;
}

std::optional<quint32> X11Connection::cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const QList<quint32> items = cardinals(window, property, type);
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

} // namespace vantle
