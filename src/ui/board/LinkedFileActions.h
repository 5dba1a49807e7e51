#pragma once

#include "model/FileEntry.h"
#include "ui/components/ThemeColor.h"

#include <QString>

#include <functional>

namespace vantle {

class BoardStore;

// What a linked-file row shows of its file and what its buttons do.
class LinkedFileActions {
public:
    // The mark of the kind tile: the extension in capitals in the kind's
    // colour, or (no extension) the "doc.text" symbol.
    struct KindMark {
        QString text;   // empty with a symbol
        QString symbol; // empty with a text
        ThemeColor color;
    };
    static KindMark kindMark(const QString& relativePath);
    // The folder holding the file inside its registered folder; empty at the top.
    static QString folderLine(const QString& relativePath);

    // Asks the files section to open the file, then tells the caller.
    static void open(BoardStore& store, const FileEntry& file, const std::function<void()>& onOpenRequested);
    // Removes the link in one write; a failure is the store's error toast
    // "Couldn't unlink file: …" and the link stays.
    static void unlink(BoardStore& store, const QString& cardId, const FileEntry& file);
    static void reveal(const FileEntry& file);
    static void copyPath(const FileEntry& file);
};

} // namespace vantle
