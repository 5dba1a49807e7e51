#pragma once

#include <QString>

namespace vantle {

// The proof key of one authorization (S256): a verifier kept here and the
// challenge sent with the authorization request.
struct PkcePair {
    QString verifier;  // 48 secure random bytes, URL-safe base64 without padding: 64 characters
    QString challenge; // SHA-256 of the verifier, the same encoding: 43 characters

    // Throws Error when the system has no secure random bytes to give.
    static PkcePair make();
    static QString challengeFor(const QString& verifier);
};

} // namespace vantle
