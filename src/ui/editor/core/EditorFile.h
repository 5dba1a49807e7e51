#pragma once

#include "vault/FileStamp.h"
#include "vault/NoteText.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// The disk side of the editor: reading a markdown file as text, noticing
// that another program changed it, and replacing it atomically.
class EditorFile {
public:
    EditorFile() = delete;

    // What identifies one version of a file on disk.
    using Stamp = FileStamp;

    struct ReadResult {
        bool ok = false;
        // Line breaks as line feeds, no byte-order mark; for a file that is
        // not UTF-8, its text to show (not to save), undecodable bytes as
        // U+FFFD.
        QString text;
        QString error; // why it could not be read, when not ok
        NoteText note; // the text with the file's own line ends and mark
        Stamp stamp;
        // Its permissions keep it from being written (a 0444 note): it is
        // shown, not edited.
        bool writeProtected = false;
        // The program's own copies of this file set aside earlier.
        QStringList keptCopies;
        // Copies found holding just what the file holds, so removed: their
        // words are in the file.
        QStringList spentCopies;
    };

    static Stamp stamp(const QString& path);

    // The whole file as strict UTF-8, its text as the text view keeps it:
    // every line break a line feed, without the byte-order mark.
    static ReadResult read(const QString& path);

    // Replaces the file's content with `content` (as the file is to hold
    // it) at once: a temporary file in its folder renamed over it, with the
    // old file's permissions; a symbolic link keeps pointing at the file it
    // names. A folder that refuses new files has a writable file written
    // where it is. A write-protected file is refused. With `expected`, only
    // while the file is that version: a change since, however late, throws
    // StampedWrite::ChangedMeanwhile and is never written over. Throws
    // Error, which names the file. Returns the stamp of what it wrote, read
    // before the file took the name: another program's write right after
    // it differs.
    static Stamp write(const QString& path, const QString& content,
                       const std::optional<Stamp>& expected = std::nullopt);

    // The permissions let the program write the file: its mode has a write
    // bit and the system grants it (a 0444 file counts as protected even
    // for a user who could write it all the same).
    static bool isWritable(const QString& path);
};

} // namespace vantle
