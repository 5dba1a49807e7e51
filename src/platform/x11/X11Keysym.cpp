/*
 * Turns X keysyms into characters, and into Qt key codes with their text. character() goes by
 * numeric range first and falls back to a hash of the included table; qtKey() answers editing and
 * movement keys from a fixed switch and sends the rest through character(). The hash is filled on
 * first use and only read after that.
 */
#include "X11Keysym.h"

#include <QHash>

namespace vantle {

namespace {
struct KeysymCharacter {
    xcb_keysym_t keysym;
    char32_t character;
};

// The older keysyms of Latin-2…4, Cyrillic, Greek, Hebrew, Arabic, Thai,
// Kana and the rest, with their characters, read from the X protocol's
// own list when the build is configured.
constexpr KeysymCharacter kKeysymCharacters[] = {
#include "KeysymCharacters.inc"
};

const QHash<xcb_keysym_t, char32_t>& legacyCharacters() {
    // Built by the first caller; C++ makes the initialisation of a local static safe across
    // threads. If a keysym is listed twice, the later entry wins.
    static const QHash<xcb_keysym_t, char32_t> table = [] {
        QHash<xcb_keysym_t, char32_t> map;
        for (const KeysymCharacter& entry : kKeysymCharacters)
            map.insert(entry.keysym, entry.character);
        return map;
    }();
    return table;
}
} // namespace

char32_t X11Keysym::character(xcb_keysym_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return keysym; // Latin-1 keysyms are their characters
    // Unicode keysyms are the code point plus 0x1000000: 0x10020ac gives 0x20ac, the euro sign.
    if (keysym >= 0x1000100 && keysym <= 0x110ffff)
        return keysym - 0x1000000;
    // Must stand before the 0xff00 test below, which would turn these into 0. 0xffb5 gives '5'.
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return U'0' + (keysym - 0xffb0); // the keypad's digits
    if (keysym >= 0xff00)
        return 0; // keys that edit or move, not characters
    return legacyCharacters().value(keysym, 0);
}

bool X11Keysym::isModifier(xcb_keysym_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe0f) ||
           keysym == 0xff7e || keysym == 0xff7f; // Mode_switch, Num_Lock
}

std::optional<std::pair<int, QString>> X11Keysym::qtKey(xcb_keysym_t keysym) {
    // Text is empty for keys that only move. These keysyms are matched first because character()
    // returns 0 from 0xff00 up.
    switch (keysym) {
    case 0xff08: return std::pair(int(Qt::Key_Backspace), QStringLiteral("\b"));
    case 0xff09: return std::pair(int(Qt::Key_Tab), QStringLiteral("\t"));
    case 0xfe20: return std::pair(int(Qt::Key_Backtab), QString());
    case 0xff0d: return std::pair(int(Qt::Key_Return), QStringLiteral("\r"));
    case 0xff8d: return std::pair(int(Qt::Key_Enter), QStringLiteral("\r"));
    case 0xff1b: return std::pair(int(Qt::Key_Escape), QStringLiteral("\x1b"));
    case 0xffff: return std::pair(int(Qt::Key_Delete), QStringLiteral("\x7f"));
    case 0xff50: return std::pair(int(Qt::Key_Home), QString());
    case 0xff51: return std::pair(int(Qt::Key_Left), QString());
    case 0xff52: return std::pair(int(Qt::Key_Up), QString());
    case 0xff53: return std::pair(int(Qt::Key_Right), QString());
    case 0xff54: return std::pair(int(Qt::Key_Down), QString());
    case 0xff55: return std::pair(int(Qt::Key_PageUp), QString());
    case 0xff56: return std::pair(int(Qt::Key_PageDown), QString());
    case 0xff57: return std::pair(int(Qt::Key_End), QString());
    default: break;
    }
    const char32_t code = character(keysym);
    if (!code)
        return std::nullopt;
    // Qt names letter keys by their capital, while the text keeps its case: 0x61 gives Key_A
    // (0x41) with "a".
    const char32_t upper = QChar::toUpper(code);
    return std::pair(int(upper), QString::fromUcs4(&code, 1));
}

} // namespace vantle
