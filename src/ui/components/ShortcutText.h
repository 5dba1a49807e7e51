#pragma once

#include <QString>

namespace vantle {

// Key texts written with the modifier glyphs ⌘ ⌃ ⌥ ⇧, as shown here: each
// run of glyphs becomes "Ctrl", "Alt" and "Shift" in that order, joined
// with "+" and to the key that follows ("⇧⌘N" shows as "Ctrl+Shift+N").
class ShortcutText {
public:
    static QString forDisplay(const QString& keys);
};

} // namespace vantle
