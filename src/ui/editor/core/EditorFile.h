#pragma once

#include "vault/FileStamp.h"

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
        QString text;  // line breaks as line feeds
        QString error; // why it could not be read, when not ok
        bool crlf = false; // the file breaks its lines with CR LF
        Stamp stamp;
    };

    static Stamp stamp(const QString& path);

    // The whole file as strict UTF-8. Carriage-return line breaks become line
    // feeds, as the text view keeps them; `crlf` says to write them back.
    static ReadResult read(const QString& path);

    // Replaces the file at once: a temporary file in its folder renamed over
    // it, with the old file's permissions; a symbolic link keeps pointing at
    // the file it names. Line feeds become CR LF with `crlf`. Throws Error.
    static void write(const QString& path, const QString& text, bool crlf);

    // The text with every line break (CR LF, CR, U+2029) as a line feed.
    static QString normalisedLineBreaks(const QString& text);
};

} // namespace vantle
