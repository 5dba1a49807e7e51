#pragma once

#include "KeychainStore.h"
#include "SyncKeyItem.h"
#include "platform/Defaults.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

// The account state of the program's one user. Every assignment writes
// through at once: the three tokens to the keychain, the rest to the user
// defaults. Each field has its own change signal, emitted on every
// assignment (listeners drop repeats themselves). Made on the GUI thread,
// where all of it runs.
class UserSession : public QObject {
    Q_OBJECT
public:
    enum class KeychainAccount { accessToken, refreshToken, apiToken };

    explicit UserSession(KeychainStore keychain = KeychainStore(), Defaults& defaults = Defaults::standard(),
                         QObject* parent = nullptr);

    const std::optional<QString>& accessToken() const { return m_accessToken; }
    const std::optional<QString>& refreshToken() const { return m_refreshToken; }
    const std::optional<QString>& apiToken() const { return m_apiToken; }
    const std::optional<QString>& email() const { return m_email; }
    const std::optional<QString>& userId() const { return m_userId; }
    const std::optional<QString>& displayName() const { return m_displayName; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool syncEnabled() const { return m_syncEnabled; }
    bool cloudAccessEnabled() const { return m_cloudAccessEnabled; }

    void setAccessToken(std::optional<QString> value);
    void setRefreshToken(std::optional<QString> value);
    void setApiToken(std::optional<QString> value);
    void setEmail(std::optional<QString> value);
    void setUserId(std::optional<QString> value);
    void setDisplayName(std::optional<QString> value);
    void setOnboardingCompleted(bool value);
    void setSyncEnabled(bool value);
    void setCloudAccessEnabled(bool value);

    // Access token, refresh token and user id are all present.
    bool isSignedIn() const;

    // Saves `value` under the account's item (nothing deletes it). Failures
    // are printed, never thrown.
    void writeToken(KeychainAccount account, const std::optional<QString>& value);

    // Signs out locally: tokens and identity gone, sync off, sync key item
    // deleted. Onboarding and the cloud-access switch stay.
    void clearSession();

    static QString accountName(KeychainAccount account);

signals:
    void accessTokenChanged();
    void refreshTokenChanged();
    void apiTokenChanged();
    void emailChanged();
    void userIdChanged();
    void displayNameChanged();
    void onboardingCompletedChanged();
    void syncEnabledChanged();
    void cloudAccessEnabledChanged();

private:
    // Saves with the data-protection flag on, once more with it off when
    // the keychain lacks the entitlement for it. Throws the last error.
    void saveWithFallback(const std::optional<QString>& value, const QString& account, bool* usedLegacy = nullptr);
    void migrateKeychainV1();
    void migrateKeychainV2();
    std::optional<QString> loadToken(KeychainAccount account);
    void setString(const QString& key, const std::optional<QString>& value);

    KeychainStore m_keychain;
    SyncKeyItem m_syncKey;
    Defaults& m_defaults;

    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_apiToken;
    std::optional<QString> m_email;
    std::optional<QString> m_userId;
    std::optional<QString> m_displayName;
    bool m_onboardingCompleted = false;
    bool m_syncEnabled = false;
    bool m_cloudAccessEnabled = true;
};

} // namespace vantle
