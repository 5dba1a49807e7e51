#pragma once

#include <QByteArray>
#include <QString>

namespace vantle {

// The SHA-256 digest of `bytes` (32 bytes).
QByteArray sha256(const QByteArray& bytes);
// The same digest as 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& bytes);

} // namespace vantle
