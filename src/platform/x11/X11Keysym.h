#pragma once

#include <QString>

#include <xcb/xcb.h>

#include <optional>
#include <utility>

namespace vantle {

// What an X keysym means to Qt: its character and its key.
class X11Keysym {
public:
    // The character a keysym types, in any layout; 0 when it types none.
    static char32_t character(xcb_keysym_t keysym);
    // Shift, Control, Alt and the other keys that only modify others.
    static bool isModifier(xcb_keysym_t keysym);
    // Qt's key and text for a keysym of the keys that type or edit text;
    // none for the rest.
    static std::optional<std::pair<int, QString>> qtKey(xcb_keysym_t keysym);
};

} // namespace vantle
