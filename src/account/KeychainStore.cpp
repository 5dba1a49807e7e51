/*
 * Saves, loads and deletes text items in the keychain under two service names: m_service itself
 * and the legacy name derived from it. serviceFor() makes that choice for every operation, and
 * both loads share load(). The keychain is held by plain pointer and not owned, so it must outlive
 * the store and any operation still running.
 */
#include "KeychainStore.h"

#include "platform/Text.h"

namespace vantle {

KeychainStore::KeychainStore(Keychain& keychain, QString service)
    : m_keychain(&keychain), m_service(std::move(service)) {}

QString KeychainStore::serviceFor(bool dataProtection) const {
    return dataProtection ? m_service : Keychain::legacyService(m_service);
}

QCoro::Task<void> KeychainStore::saveKeychainItem(std::optional<QString> value, QString account,
                                                bool dataProtection) {
    // Copied with the service name before the first wait, so nothing after it needs the store
    // itself.
    Keychain* keychain = m_keychain;
    const QString service = serviceFor(dataProtection);
    if (!value) {
        auto awaited1 = keychain->remove(service, account);
        const qint32 status = co_await awaited1;
        // No value means delete. An item that was not there counts as success, since the wanted
        // state is already reached.
        if (status != Keychain::Success && status != Keychain::ItemNotFound)
            throw KeychainError(status);
        co_return;
    }
    // Written in place: a refused write keeps the earlier token.
    auto awaited2 = keychain->write(service, account, value->toUtf8());
    const qint32 status = co_await awaited2;
    if (status != Keychain::Success)
        throw KeychainError(status);
}

// Not a coroutine itself: it returns the task of load(), which gets all it needs as arguments.
QCoro::Task<std::optional<QString>> KeychainStore::loadKeychainItem(QString account) {
    return load(m_keychain, serviceFor(true), std::move(account));
}

QCoro::Task<std::optional<QString>> KeychainStore::loadLegacyKeychainItem(QString account) {
    return load(m_keychain, serviceFor(false), std::move(account));
}

QCoro::Task<void> KeychainStore::deleteLegacyKeychainItem(QString account) {
    Keychain* keychain = m_keychain;
    auto awaited3 = keychain->remove(serviceFor(false), account);
    // The status is dropped, so neither a missing legacy item nor a refused removal is reported.
    co_await awaited3;
}

QCoro::Task<std::optional<QString>> KeychainStore::load(Keychain* keychain, QString service, QString account) {
    auto awaited4 = keychain->read(service, account);
    const Keychain::ReadResult result = co_await awaited4;
    // Any failed read gives nothing, so a caller cannot tell a missing item from one the keychain
    // refused to hand out.
    if (result.status != Keychain::Success)
        co_return std::nullopt;
    co_return text::strictUtf8(result.data, text::InitialBom::keep);
}

} // namespace vantle
