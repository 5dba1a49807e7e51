#pragma once

#include "platform/Keychain.h"
#include "platform/ServiceConfig.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace vantle {

// The sync key's own keychain item: service "<bundle identifier>.sync-key",
// account "default". Every operation is awaited; one resumed after its item
// has gone (the session deleted at quit) stops without touching it. Nothing
// creates a key in this version; the item is only moved out of the legacy
// keychain once and deleted at sign-out.
class SyncKeyItem {
public:
    struct Query {
        QString service;
        QString account;
    };

    explicit SyncKeyItem(Keychain& keychain = Keychain::system(),
                         QString bundleIdentifier = ServiceConfig::bundleIdentifier());
    // A copy has a life of its own.
    SyncKeyItem(const SyncKeyItem& other) : m_keychain(other.m_keychain), m_service(other.m_service) {}
    SyncKeyItem& operator=(const SyncKeyItem& other) {
        m_keychain = other.m_keychain;
        m_service = other.m_service;
        return *this;
    }

    // The item in the current keychain.
    Query syncKeyQuery() const;
    // The same item in the legacy keychain.
    Query legacyQuery() const;

    // Stores the key, replacing an existing item in place. Throws
    // SyncCryptoError::keychainFailed with the keychain's status.
    QCoro::Task<void> saveSyncKey(QByteArray key);
    // Moves a legacy item into the current keychain; the legacy item is
    // deleted only after the save succeeded. Reports nothing.
    QCoro::Task<void> migrateSyncKey();
    // Deletes the item; the status is not looked at.
    QCoro::Task<void> deleteSyncKey();

private:
    Keychain* m_keychain;
    QString m_service;
    // Expires with the item; looked at after each wait.
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};

} // namespace vantle
