#pragma once

#include "platform/SafeFileWriter.h"

namespace vantle {

// Forwards to SafeFileWriter for callers that have not moved to it yet.
// Creates `path`; returns false, writing nothing, when the name is taken.
inline bool createFileAtomically(const QString& path, const QByteArray& bytes) {
    return SafeFileWriter::createNew(path, bytes);
}

} // namespace vantle
