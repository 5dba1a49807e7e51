/*
 * Saves, moves and deletes the sync key through the asynchronous keychain. The two queries differ
 * in the service name alone, which is how one account is found in either keychain. Moving is a
 * read, a save and a delete, in that order, so that a stop between steps never loses the key.
 */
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
    auto awaited1 = m_keychain->write(query.service, query.account, key);
    const qint32 status = co_await awaited1;
    if (status != Keychain::Success)
        throw SyncCryptoError::keychainFailed(status);
}

QCoro::Task<void> SyncKeyItem::migrateSyncKey() {
    // Lives in the coroutine's own frame, so it can still be asked after this item is gone.
    const std::weak_ptr<const bool> life = m_life;
    const Query legacy = legacyQuery();
    auto awaited2 = m_keychain->read(legacy.service, legacy.account);
    const Keychain::ReadResult found = co_await awaited2;
    if (life.expired() || found.status != Keychain::Success)
        co_return;
    try {
        auto awaited3 = saveSyncKey(found.data);
        co_await awaited3;
    } catch (const SyncCryptoError&) {
        co_return; // the legacy item stays the key's one copy
    }
    // The save may have outlived the item, and m_keychain is read next; the legacy copy then
    // simply stays.
    if (life.expired())
        co_return;
    auto awaited4 = m_keychain->remove(legacy.service, legacy.account);
    co_await awaited4;
}

QCoro::Task<void> SyncKeyItem::deleteSyncKey() {
    const Query query = syncKeyQuery();
    auto awaited5 = m_keychain->remove(query.service, query.account);
    co_await awaited5;
}

} // namespace vantle
