#pragma once

#include "Keychain.h"

namespace vantle {

// Keychain over QtKeychain on the freedesktop Secret Service (gnome-keyring,
// KWallet). Each call awaits its QtKeychain job without blocking the thread.
// A missing or locked keyring is an error status; nothing is ever written in
// plain text.
class SecretServiceKeychain : public Keychain {
public:
    // Loads the Secret Service client library on a worker thread, so that
    // the first call on the GUI thread finds it loaded.
    static void preloadBackend();

    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<qint32> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<qint32> remove(QString service, QString account) override;
};

} // namespace vantle
