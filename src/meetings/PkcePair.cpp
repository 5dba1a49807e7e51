/*
 * Makes the verifier and challenge of an authorization. The challenge hashes the encoded verifier
 * text, not the raw random bytes, because that text is what a server can hash again to compare.
 */
#include "PkcePair.h"

#include "Sha256.h"

#include "platform/Error.h"

#include <QByteArray>

#include <openssl/rand.h>

namespace vantle {

namespace {
QString urlSafeBase64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

PkcePair PkcePair::make() {
    QByteArray random(48, Qt::Uninitialized);
    // The buffer is uninitialized until RAND_bytes returns 1.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), int(random.size())) != 1)
        throw Error(QStringLiteral("No secure random bytes are available."));
    PkcePair pair;
    pair.verifier = urlSafeBase64(random);
    pair.challenge = challengeFor(pair.verifier);
    return pair;
}

QString PkcePair::challengeFor(const QString& verifier) { return urlSafeBase64(sha256(verifier.toUtf8())); }

} // namespace vantle
