#pragma once

#include "KeychainStore.h"
#include "SyncKeyItem.h"
#include "platform/Defaults.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace vantle {

// The account state of the program's one user. Every assignment takes
// effect at once and writes through: the rest to the user defaults at once,
// the three tokens to the keychain in the background, in assignment order.
// Each field has its own change signal, emitted on every assignment
// (listeners drop repeats themselves). Made on the GUI thread, where all of
// it runs.
//
// The tokens come from the keychain after construction: the keychain's
// migrations and reads run in the background (with a keychain that answers
// at once they have ended when the constructor returns), then `loaded` is
// emitted. A token assigned meanwhile is not overwritten by the read.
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

    // Saves `value` under the account's item (nothing deletes it), after the
    // keychain work queued before. Failures are printed, never thrown.
    void writeToken(KeychainAccount account, const std::optional<QString>& value);

    // Signs out locally: tokens and identity gone, sync off, sync key item
    // deleted (in the background, after the token writes). Onboarding and
    // the cloud-access switch stay.
    void clearSession();

    // Whether the keychain's migrations and token reads have ended.
    bool isLoaded() const { return m_loaded; }
    // Whether keychain work is queued or running.
    bool hasPendingKeychainWork() const { return m_keychainBusy; }
    // Resumes once every keychain write queued so far has ended.
    QCoro::Task<void> keychainSettled();
    // The same, waiting at most `limit`; true when the work has ended.
    QCoro::Task<bool> keychainSettled(std::chrono::milliseconds limit);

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
    // The keychain's tokens have been read.
    void loaded();
    // The keychain queue ran empty.
    void keychainIdle();

private:
    // Saves with the data-protection flag on, once more with it off when
    // the keychain lacks the entitlement for it. Throws the last error.
    QCoro::Task<void> saveWithFallback(std::optional<QString> value, QString account, bool* usedLegacy = nullptr);
    QCoro::Task<void> migrateKeychainV1();
    QCoro::Task<void> migrateKeychainV2();
    QCoro::Task<std::optional<QString>> loadToken(KeychainAccount account);
    QCoro::Task<void> loadFromKeychain();
    QCoro::Task<void> saveToken(QString name, std::optional<QString> value);
    void setString(const QString& key, const std::optional<QString>& value);
    // Runs `work` after the keychain work queued before it.
    void enqueueKeychainWork(std::function<QCoro::Task<void>()> work);
    QCoro::Task<void> drainKeychainWork();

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

    std::deque<std::function<QCoro::Task<void>()>> m_keychainWork;
    bool m_keychainBusy = false;
    bool m_loaded = false;
    // Tokens assigned before the keychain read ended keep their value.
    bool m_accessAssigned = false;
    bool m_refreshAssigned = false;
    bool m_apiAssigned = false;
};

} // namespace vantle
