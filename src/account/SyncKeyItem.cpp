#include "SyncKeyItem.h"

#include "SyncCryptoError.h"

namespace vantle {

SyncKeyItem::SyncKeyItem(Keychain& keychain, QString bundleIdentifier)
    : m_keychain(&keychain), m_service(std::move(bundleIdentifier) + QStringLiteral(".sync-key")) {}

SyncKeyItem::Query SyncKeyItem::syncKeyQuery() const { return {m_service, QStringLiteral("default")}; }

SyncKeyItem::Query SyncKeyItem::legacyQuery() const {
    return {Keychain::legacyService(m_service), QStringLiteral("default")};
}

QCoro::Task<void> SyncKeyItem::saveSyncKey(QByteArray key) {
    const Query query = syncKeyQuery();
    const qint32 status = co_await m_keychain->write(query.service, query.account, key);
    if (status != Keychain::Success)
        throw SyncCryptoError::keychainFailed(status);
}

QCoro::Task<void> SyncKeyItem::migrateSyncKey() {
    const Query legacy = legacyQuery();
    const Keychain::ReadResult found = co_await m_keychain->read(legacy.service, legacy.account);
    if (found.status != Keychain::Success)
        co_return;
    try {
        co_await saveSyncKey(found.data);
    } catch (const SyncCryptoError&) {
        co_return; // the legacy item stays the key's one copy
    }
    co_await m_keychain->remove(legacy.service, legacy.account);
}

QCoro::Task<void> SyncKeyItem::deleteSyncKey() {
    const Query query = syncKeyQuery();
    co_await m_keychain->remove(query.service, query.account);
}

} // namespace vantle
