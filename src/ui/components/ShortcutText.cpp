/*
 * Rewrites a key text in one pass, gathering each run of modifier glyphs into bit flags and then
 * writing their names in a fixed order. Other characters are copied unchanged.
 */
#include "ShortcutText.h"

#include <QStringList>

namespace vantle {

namespace {
enum Modifier { Ctrl = 1, Alt = 2, Shift = 4 };

int modifierOf(QChar c) {
    switch (c.unicode()) {
    case u'\u2318': // ⌘
    case u'\u2303': // ⌃
        return Ctrl;
    case u'\u2325': // ⌥
        return Alt;
    case u'\u21E7': // ⇧
        return Shift;
    default:
        return 0;
    }
}
} // namespace

QString ShortcutText::forDisplay(const QString& keys) {
    QString shown;
    qsizetype i = 0;
    while (i < keys.size()) {
        int run = 0;
        while (i < keys.size() && modifierOf(keys[i])) {
            // Flags drop repeats and the typed order: ⌘ and ⌃ together give a single "Ctrl".
            run |= modifierOf(keys[i]);
            ++i;
        }
        if (!run) {
            shown += keys[i++];
            continue;
        }
        QStringList names;
        if (run & Ctrl)
            names << QStringLiteral("Ctrl");
        if (run & Alt)
            names << QStringLiteral("Alt");
        if (run & Shift)
            names << QStringLiteral("Shift");
        shown += names.join(u'+');
        // No "+" is left dangling at the end or before a space.
        if (i < keys.size() && !keys[i].isSpace())
            shown += u'+';
    }
    return shown;
}

} // namespace vantle
