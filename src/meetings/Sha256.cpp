/*
 * Hashes a whole byte array in one OpenSSL call; the hexadecimal form is built from that same
 * digest, so the two agree.
 */
#include "Sha256.h"

#include <openssl/sha.h>

namespace vantle {

QByteArray sha256(const QByteArray& bytes) {
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

QString sha256Hex(const QByteArray& bytes) { return QString::fromLatin1(sha256(bytes).toHex()); }

} // namespace vantle
