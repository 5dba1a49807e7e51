#pragma once

#include "Frontmatter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace vantle::unsavedcopy {

// Words that could not go where they belong, kept on disk under a name that
// says so: "name (unsaved).md", else "name (unsaved 2).md" and on, never
// over a file.

// Beside `path`, named after its file name without the extension, created
// with `mode` (less the umask). The path written; throws
// SafeFileWriter::Failure.
QString writeBeside(const QString& path, const QByteArray& bytes, mode_t mode = 0644);

// The mode for a copy of the note at `path`: the note's own, so that its
// words are no more readable in the copy than in the note (read and write
// for the owner always, as the program rewrites its copies); the umask's
// default for a note not on disk.
mode_t copyModeFor(const QString& path);

// A text as one file name: no "/", "\", NUL or other control characters, no
// leading dot, at most 200 bytes of UTF-8; `fallback` when nothing is left.
QString fileName(const QString& text, const QString& fallback);

// Into the "notes" folder of `folder` (made when missing), else the home
// folder, as "`name` (unsaved).md". The path written; throws the last
// failure when neither can be written.
QString keepInNotes(const QString& folder, const QString& name, const QByteArray& bytes);

// The places a copy of the file at `path` is named after, in the order
// tried: the file itself, then (when `root`, its registered folder, is not
// its own folder) its place in `root` as one name at the top of `root`
// ("sub - a.md" for "sub/a.md").
QStringList placesFor(const QString& path, const QString& root);

// The copies of the file at `path` that stand beside it, or at the top of
// its registered folder `root` (named after its place there), sorted.
QStringList copiesOf(const QString& path, const QString& root);

// What a copy that holds words never brought back holds once it takes newly
// held words of its note too: the new words, then, below a line that says
// so, the earlier ones, so that one file keeps both.
QByteArray withEarlierWords(const QByteArray& held, const QByteArray& earlier);

// A copy's words cut back apart: the newest words, and what withEarlierWords
// put below them (none when it holds one set of words).
struct CopyWords {
    QByteArray held;
    std::optional<QByteArray> earlier;
};
CopyWords splitEarlierWords(const QByteArray& bytes);

// Whether a file name is that of such a copy.
bool isCopyName(const QString& fileName);

// The name of the note a copy stands for: its file name without the mark
// and the extension ("a" for ".../a (unsaved 2).md").
QString noteNameOf(const QString& copyPath);

// Where the note a copy stands for would be: beside it, else (a copy at
// the top of its folder, named after the note's place there) at that place.
QStringList notePlacesOf(const QString& copyPath);

// What the index lists for the file: a copy under its note's title marked
// as the unsaved copy, without the note's tags, so it is never taken for a
// second note; any other file as read.
TitleAndTags indexedAs(const QString& fileName, TitleAndTags read);

} // namespace vantle::unsavedcopy
