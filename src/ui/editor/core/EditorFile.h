#pragma once

#include "vault/FileStamp.h"
#include "vault/NoteText.h"

#include <QString>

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
    };

    static Stamp stamp(const QString& path);

    // The whole file as strict UTF-8, its text as the text view keeps it:
    // every line break a line feed, without the byte-order mark.
    static ReadResult read(const QString& path);

    // Replaces the file's content with `content` (as the file is to hold
    // it) at once: a temporary file in its folder renamed over it, with the
    // old file's permissions; a symbolic link keeps pointing at the file it
    // names. Throws Error.
    static void write(const QString& path, const QString& content);
};

} // namespace vantle
