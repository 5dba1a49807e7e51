#pragma once

#include "platform/Error.h"

namespace vantle {

// Errors of the sync key. Only keychainFailed is raised today (by a failed
// save of the key).
class SyncCryptoError : public Error {
public:
    enum class Kind { keychainFailed, kdfFailed, decryptFailed, encodingFailed };

    static SyncCryptoError keychainFailed(qint32 status) { return SyncCryptoError(Kind::keychainFailed, status); }
    static SyncCryptoError kdfFailed() { return SyncCryptoError(Kind::kdfFailed); }
    static SyncCryptoError decryptFailed() { return SyncCryptoError(Kind::decryptFailed); }
    static SyncCryptoError encodingFailed() { return SyncCryptoError(Kind::encodingFailed); }

    Kind kind() const { return m_kind; }
    // The keychain status of keychainFailed; 0 for the other kinds.
    qint32 status() const { return m_status; }

private:
    explicit SyncCryptoError(Kind kind, qint32 status = 0)
        : Error(describe(kind, status)), m_kind(kind), m_status(status) {}
    static QString describe(Kind kind, qint32 status);

    Kind m_kind;
    qint32 m_status;
};

} // namespace vantle
