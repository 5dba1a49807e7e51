/*
 * Puts blocking questions to the X server over Qt's own connection, waiting for each reply. A name
 * is turned into an atom first, and the atom then leads to a selection's owner or a window's
 * property. A missing connection or a failed request ends as 0 or an empty list.
 */
#include "X11Selection.h"

#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vantle {

namespace {
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb hands out replies from malloc, so free() has to release them.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
} // namespace

bool X11Selection::available() {
    return connection() != nullptr;
}

int X11Selection::screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    return dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
}

QByteArray X11Selection::forScreen(const char* prefix) {
    return prefix + QByteArray::number(screenNumber());
}

uint32_t X11Selection::atom(const QByteArray& name, bool onlyIfExists) {
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists, uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : 0;
}

uint32_t X11Selection::owner(const QByteArray& name) {
    xcb_connection_t* c = connection();
    const uint32_t selection = atom(name);
    if (!c || selection == XCB_ATOM_NONE)
        return 0; // never claimed
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : 0;
}

QList<uint32_t> X11Selection::cardinals(uint32_t window, const QByteArray& property) {
    xcb_connection_t* c = connection();
    const uint32_t name = atom(property);
    if (!c || !window || name == XCB_ATOM_NONE)
        return {};
    // The length is counted in 32-bit units, so at most 64 items come back.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_ATOM_CARDINAL, 0, 64), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return QList<uint32_t>(items, items + count);
}

} // namespace vantle
