#pragma once

#include "platform/Error.h"
#include "platform/Keychain.h"
#include "platform/ServiceConfig.h"

#include <QString>

#include <optional>

namespace vantle {

// The session's token items: one generic-password item per account name,
// under one service (the bundle identifier). "Data protection" selects the
// current keychain; off selects the legacy one (Keychain::legacyService).
class KeychainStore {
public:
    // A save that the keychain refused, with the keychain's status.
    class KeychainError : public Error {
    public:
        explicit KeychainError(qint32 status)
            : Error(QStringLiteral("unexpectedStatus(%1)").arg(status)), m_status(status) {}
        qint32 status() const { return m_status; }

    private:
        qint32 m_status;
    };

    explicit KeychainStore(Keychain& keychain = Keychain::system(),
                           QString service = ServiceConfig::bundleIdentifier());

    // Stores `value` (UTF-8) under `account`, replacing any item in place, or
    // deletes the item when `value` is empty. Throws KeychainError.
    void saveKeychainItem(const std::optional<QString>& value, const QString& account, bool dataProtection);
    // The item's text, or nothing when it is missing, unreadable or not UTF-8.
    std::optional<QString> loadKeychainItem(const QString& account);
    std::optional<QString> loadLegacyKeychainItem(const QString& account);
    // Deletes the legacy item; its status is not looked at.
    void deleteLegacyKeychainItem(const QString& account);

    Keychain& keychain() const { return *m_keychain; }
    QString service() const { return m_service; }

private:
    QString serviceFor(bool dataProtection) const;
    std::optional<QString> load(const QString& service, const QString& account);

    Keychain* m_keychain;
    QString m_service;
};

} // namespace vantle
