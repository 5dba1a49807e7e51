#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantle::toolfiles {

// File work of the file tools. Failures throw vantle::Error with a text that
// names the file and the system's reason.

// Whether `name` is one path component: not empty, not "." or "..", and
// without "/", "\", NUL or "..".
bool isSingleComponent(const QString& name);

// The names a taken `name` moves on to: "notes.md" → "notes-2.md",
// "notes-3.md" …; "README" → "README-2".
QString numberedName(const QString& name, int number);

// Writes `bytes` as a new file in `directory`: under `name` when that is
// free, else under the first free numbered name. The content goes to a
// hidden temporary file first, which then takes the name without ever
// replacing an existing file or directory. Returns the name used.
QString createNewFile(const QString& directory, const QString& name, const QByteArray& bytes);

} // namespace vantle::toolfiles
