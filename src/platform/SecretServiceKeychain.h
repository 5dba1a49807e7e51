#pragma once

#include "Keychain.h"

namespace vantle {

// Keychain over QtKeychain on the freedesktop Secret Service (gnome-keyring,
// KWallet). QtKeychain's jobs are asynchronous; each call here waits for its
// job in a local event loop, because every caller expects an answer at once.
// A missing or locked keyring is an error status; nothing is ever written in
// plain text.
class SecretServiceKeychain : public Keychain {
public:
    ReadResult read(const QString& service, const QString& account) override;
    qint32 write(const QString& service, const QString& account, const QByteArray& data) override;
    qint32 remove(const QString& service, const QString& account) override;
};

} // namespace vantle
