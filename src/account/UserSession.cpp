#include "UserSession.h"

#include "platform/Log.h"

namespace vantle {

namespace {
const QString kEmailKey = QStringLiteral("userEmail");
const QString kUserIdKey = QStringLiteral("userId");
const QString kDisplayNameKey = QStringLiteral("userDisplayName");
const QString kOnboardingKey = QStringLiteral("onboardingCompleted");
const QString kSyncKey = QStringLiteral("syncEnabled");
const QString kCloudAccessKey = QStringLiteral("cloudAccessEnabled");
const QString kMigrationV1Key = QStringLiteral("keychainMigrationCompleted_v1");
const QString kMigrationV2Key = QStringLiteral("keychainMigrationCompleted_v2");

constexpr UserSession::KeychainAccount kAccounts[] = {UserSession::KeychainAccount::accessToken,
                                                      UserSession::KeychainAccount::refreshToken,
                                                      UserSession::KeychainAccount::apiToken};
} // namespace

UserSession::UserSession(KeychainStore keychain, Defaults& defaults, QObject* parent)
    : QObject(parent), m_keychain(std::move(keychain)),
      m_syncKey(m_keychain.keychain(), m_keychain.service()), m_defaults(defaults) {
    migrateKeychainV1();
    migrateKeychainV2();
    m_accessToken = loadToken(KeychainAccount::accessToken);
    m_refreshToken = loadToken(KeychainAccount::refreshToken);
    m_apiToken = loadToken(KeychainAccount::apiToken);
    m_email = m_defaults.string(kEmailKey);
    m_userId = m_defaults.string(kUserIdKey);
    m_displayName = m_defaults.string(kDisplayNameKey);
    m_onboardingCompleted = m_defaults.boolValue(kOnboardingKey).value_or(false);
    m_syncEnabled = m_defaults.boolValue(kSyncKey).value_or(false);
    m_cloudAccessEnabled = m_defaults.boolValue(kCloudAccessKey).value_or(true);
}

QString UserSession::accountName(KeychainAccount account) {
    switch (account) {
    case KeychainAccount::accessToken: return QStringLiteral("supabaseAccessToken");
    case KeychainAccount::refreshToken: return QStringLiteral("supabaseRefreshToken");
    case KeychainAccount::apiToken: return QStringLiteral("vantleApiToken");
    }
    return {};
}

std::optional<QString> UserSession::loadToken(KeychainAccount account) {
    const QString name = accountName(account);
    if (auto value = m_keychain.loadKeychainItem(name))
        return value;
    return m_keychain.loadLegacyKeychainItem(name);
}

void UserSession::saveWithFallback(const std::optional<QString>& value, const QString& account, bool* usedLegacy) {
    try {
        m_keychain.saveKeychainItem(value, account, true);
    } catch (const KeychainStore::KeychainError& error) {
        if (error.status() != Keychain::MissingEntitlement)
            throw;
        m_keychain.saveKeychainItem(value, account, false);
        if (usedLegacy)
            *usedLegacy = true;
    }
}

void UserSession::migrateKeychainV1() {
    if (m_defaults.boolValue(kMigrationV1Key).value_or(false))
        return;
    for (const KeychainAccount account : kAccounts) {
        // The old defaults key has the same name as the keychain account.
        const QString key = accountName(account);
        const std::optional<QString> value = m_defaults.string(key);
        if (!value)
            continue;
        try {
            saveWithFallback(value, key);
        } catch (const Error& error) {
            Log::info(QStringLiteral("[UserSession] migration failed for ") + key + QStringLiteral(": ") +
                      error.description());
            return;
        }
        m_defaults.remove(key);
    }
    m_defaults.setBool(kMigrationV1Key, true);
}

void UserSession::migrateKeychainV2() {
    if (m_defaults.boolValue(kMigrationV2Key).value_or(false))
        return;
    for (const KeychainAccount account : kAccounts) {
        const QString name = accountName(account);
        const std::optional<QString> value = m_keychain.loadLegacyKeychainItem(name);
        if (!value)
            continue;
        bool usedLegacy = false;
        try {
            saveWithFallback(value, name, &usedLegacy);
        } catch (const Error& error) {
            Log::info(QStringLiteral("[UserSession] v2 migration skipped for ") + name + QStringLiteral(": ") +
                      error.description());
            m_defaults.setBool(kMigrationV2Key, true);
            return;
        }
        // Saved only to the legacy keychain, the legacy item is the one copy.
        if (!usedLegacy)
            m_keychain.deleteLegacyKeychainItem(name);
    }
    m_syncKey.migrateSyncKey();
    m_defaults.setBool(kMigrationV2Key, true);
}

void UserSession::writeToken(KeychainAccount account, const std::optional<QString>& value) {
    const QString name = accountName(account);
    try {
        saveWithFallback(value, name);
    } catch (const Error& error) {
        Log::info(QStringLiteral("[UserSession] Keychain write failed for ") + name + QStringLiteral(": ") +
                  error.description());
    }
}

void UserSession::setString(const QString& key, const std::optional<QString>& value) {
    if (value)
        m_defaults.setString(key, *value);
    else
        m_defaults.remove(key);
}

void UserSession::setAccessToken(std::optional<QString> value) {
    m_accessToken = std::move(value);
    writeToken(KeychainAccount::accessToken, m_accessToken);
    emit accessTokenChanged();
}

void UserSession::setRefreshToken(std::optional<QString> value) {
    m_refreshToken = std::move(value);
    writeToken(KeychainAccount::refreshToken, m_refreshToken);
    emit refreshTokenChanged();
}

void UserSession::setApiToken(std::optional<QString> value) {
    m_apiToken = std::move(value);
    writeToken(KeychainAccount::apiToken, m_apiToken);
    emit apiTokenChanged();
}

void UserSession::setEmail(std::optional<QString> value) {
    m_email = std::move(value);
    setString(kEmailKey, m_email);
    emit emailChanged();
}

void UserSession::setUserId(std::optional<QString> value) {
    m_userId = std::move(value);
    setString(kUserIdKey, m_userId);
    emit userIdChanged();
}

void UserSession::setDisplayName(std::optional<QString> value) {
    m_displayName = std::move(value);
    setString(kDisplayNameKey, m_displayName);
    emit displayNameChanged();
}

void UserSession::setOnboardingCompleted(bool value) {
    m_onboardingCompleted = value;
    m_defaults.setBool(kOnboardingKey, value);
    emit onboardingCompletedChanged();
}

void UserSession::setSyncEnabled(bool value) {
    m_syncEnabled = value;
    m_defaults.setBool(kSyncKey, value);
    emit syncEnabledChanged();
}

void UserSession::setCloudAccessEnabled(bool value) {
    m_cloudAccessEnabled = value;
    m_defaults.setBool(kCloudAccessKey, value);
    emit cloudAccessEnabledChanged();
}

bool UserSession::isSignedIn() const { return m_accessToken && m_refreshToken && m_userId; }

void UserSession::clearSession() {
    setAccessToken(std::nullopt);
    setRefreshToken(std::nullopt);
    setApiToken(std::nullopt);
    setEmail(std::nullopt);
    setUserId(std::nullopt);
    setDisplayName(std::nullopt);
    setSyncEnabled(false);
    m_syncKey.deleteSyncKey();
}

} // namespace vantle
