#pragma once

#include <QByteArray>
#include <QString>

namespace vantle {

// Whole-file writes that never leave a half-written file at `path`: the
// bytes go to a temporary file beside it, which then takes the name.
// Failures throw Error naming the path and the system's reason.

// Creates `path`; returns false, writing nothing, when the name is taken.
bool createFileAtomically(const QString& path, const QByteArray& bytes);
// Puts the bytes at `path`, replacing whatever is there.
void replaceFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vantle
