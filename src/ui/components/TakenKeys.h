#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace vantle {

// Keys a desktop-wide shortcut must not take: the program's own commands'
// keys, and the keys every desktop program gives its own commands (copy,
// paste, save, close, quit…). A grab of one takes it from this program, or
// from every other.
class TakenKeys {
public:
    // Keys of the program's commands bound only while their screen shows
    // (the editor's, the card inspector's); the keys of the menus and of
    // every shortcut alive are read from the program's windows.
    static void addProgramKeys(const QList<QKeySequence>& keys);

    // Why `keys` cannot be a desktop-wide shortcut; empty when they can.
    static QString refusal(QKeyCombination keys);

    static bool isProgramKey(QKeyCombination keys);
    static bool isStandardKey(QKeyCombination keys);
};

} // namespace vantle
