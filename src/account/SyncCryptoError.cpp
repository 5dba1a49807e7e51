/*
 * Words the description of each sync key error, which the constructor hands to the Error base; of
 * the four texts, the keychain one alone carries the status.
 */
#include "SyncCryptoError.h"

namespace vantle {

QString SyncCryptoError::describe(Kind kind, qint32 status) {
    switch (kind) {
    case Kind::keychainFailed:
        return QStringLiteral("Keychain error (OSStatus %1). Try restarting the app.").arg(status);
    case Kind::kdfFailed: return QStringLiteral("Key derivation failed. Please try a different password.");
    case Kind::decryptFailed: return QStringLiteral("Decryption failed. The sync password may be incorrect.");
    case Kind::encodingFailed: return QStringLiteral("Failed to encode data for encryption.");
    }
    return {};
}

} // namespace vantle
