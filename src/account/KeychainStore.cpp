#include "KeychainStore.h"

#include "platform/Text.h"

namespace vantle {

KeychainStore::KeychainStore(Keychain& keychain, QString service)
    : m_keychain(&keychain), m_service(std::move(service)) {}

QString KeychainStore::serviceFor(bool dataProtection) const {
    return dataProtection ? m_service : Keychain::legacyService(m_service);
}

void KeychainStore::saveKeychainItem(const std::optional<QString>& value, const QString& account,
                                     bool dataProtection) {
    const QString service = serviceFor(dataProtection);
    if (!value) {
        const qint32 status = m_keychain->remove(service, account);
        if (status != Keychain::Success && status != Keychain::ItemNotFound)
            throw KeychainError(status);
        return;
    }
    // Written in place: a refused write keeps the earlier token.
    const qint32 status = m_keychain->write(service, account, value->toUtf8());
    if (status != Keychain::Success)
        throw KeychainError(status);
}

std::optional<QString> KeychainStore::loadKeychainItem(const QString& account) {
    return load(serviceFor(true), account);
}

std::optional<QString> KeychainStore::loadLegacyKeychainItem(const QString& account) {
    return load(serviceFor(false), account);
}

void KeychainStore::deleteLegacyKeychainItem(const QString& account) {
    m_keychain->remove(serviceFor(false), account);
}

std::optional<QString> KeychainStore::load(const QString& service, const QString& account) {
    const Keychain::ReadResult result = m_keychain->read(service, account);
    if (result.status != Keychain::Success)
        return std::nullopt;
    return text::strictUtf8(result.data, text::InitialBom::keep);
}

} // namespace vantle
