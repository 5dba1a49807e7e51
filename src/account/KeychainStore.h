#pragma once

#include "platform/Error.h"
#include "platform/Keychain.h"
#include "platform/ServiceConfig.h"

#include <QCoroTask>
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

    // Every operation is awaited (the keyring answers over D-Bus); the store
    // itself must outlive the call.
    // Stores `value` (UTF-8) under `account`, replacing any item in place, or
    // deletes the item when `value` is empty. Throws KeychainError.
    QCoro::Task<void> saveKeychainItem(std::optional<QString> value, QString account, bool dataProtection);
    // The item's text, or nothing when it is missing, unreadable or not UTF-8.
    QCoro::Task<std::optional<QString>> loadKeychainItem(QString account);
    QCoro::Task<std::optional<QString>> loadLegacyKeychainItem(QString account);
    // Deletes the legacy item; its status is not looked at.
    QCoro::Task<void> deleteLegacyKeychainItem(QString account);

    Keychain& keychain() const { return *m_keychain; }
    QString service() const { return m_service; }

private:
    QString serviceFor(bool dataProtection) const;
    // Static, so that nothing of the store is touched after the wait.
    static QCoro::Task<std::optional<QString>> load(Keychain* keychain, QString service, QString account);

    Keychain* m_keychain;
    QString m_service;
};

} // namespace vantle
