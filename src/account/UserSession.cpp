/*
 * Keeps the user's identity, tokens and switches in memory and writes changes through: plain
 * settings to Defaults, tokens to the keychain. Keychain work goes through one queue, so it runs
 * one piece at a time in the order asked; the constructor puts the migrations and the token load
 * at its head. Token setters change memory at once and leave the keychain write to the queue. A
 * coroutine here can outlive the session, so one that needs the session after a wait tests a
 * QPointer first.
 */
#include "UserSession.h"

#include "platform/Log.h"

#include <QCoroSignal>
#include <QPointer>

namespace vantle {

namespace {
// These are the names the settings are stored under; a renamed one would read as missing and fall
// back to its default.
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
    m_email = m_defaults.string(kEmailKey);
    m_userId = m_defaults.string(kUserIdKey);
    m_displayName = m_defaults.string(kDisplayNameKey);
    m_onboardingCompleted = m_defaults.boolValue(kOnboardingKey).value_or(false);
    m_syncEnabled = m_defaults.boolValue(kSyncKey).value_or(false);
    // Cloud access is on until it has been switched off, whereas sync and onboarding start as
    // false.
    m_cloudAccessEnabled = m_defaults.boolValue(kCloudAccessKey).value_or(true);
    // First in the queue: later token writes wait for the migrations.
    enqueueKeychainWork([this] { return loadFromKeychain(); });
}

// Starts a drain only when none is running; otherwise the running one reaches the new work in its
// turn. The drain's task is dropped here, and the coroutine carries on without it.
void UserSession::enqueueKeychainWork(std::function<QCoro::Task<void>()> work) {
    m_keychainWork.push_back(std::move(work));
    if (!m_keychainBusy)
        drainKeychainWork();
}

// Work must deal with its own errors, as saveToken does: an exception would end the loop with
// m_keychainBusy still set, and later work would be queued but not started.
QCoro::Task<void> UserSession::drainKeychainWork() {
    m_keychainBusy = true;
    const QPointer<UserSession> self(this);
    while (!m_keychainWork.empty()) {
        std::function<QCoro::Task<void>()> next = std::move(m_keychainWork.front());
        m_keychainWork.pop_front();
        QCoro::Task<void> running = next();
        co_await running;
        // The queue is a member, so the loop may not look at it again once the session is gone.
        if (!self)
            co_return;
    }
    // Cleared before the signal, so that a listener that queues more work starts a new drain.
    m_keychainBusy = false;
    emit keychainIdle();
}

QCoro::Task<void> UserSession::keychainSettled() {
    // With nothing running, no signal would come to end the wait.
    if (!m_keychainBusy)
        co_return;
    co_await qCoro(this, &UserSession::keychainIdle);
}

// True when the queue ran empty in time, false when the limit passed first; the work itself goes
// on either way.
QCoro::Task<bool> UserSession::keychainSettled(std::chrono::milliseconds limit) {
    if (!m_keychainBusy)
        co_return true;
    QCoro::Task<std::optional<std::tuple<>>> idle = qCoro(this, &UserSession::keychainIdle, limit);
    const std::optional<std::tuple<>> settled = co_await idle;
    co_return settled.has_value();
}

QCoro::Task<void> UserSession::loadFromKeychain() {
    const QPointer<UserSession> self(this);
    // The migrations come before the reads, so that a token still in the old settings is already
    // in a keychain when loadToken looks for it.
    auto awaited1 = migrateKeychainV1();
    co_await awaited1;
    if (!self)
        co_return;
    auto awaited2 = migrateKeychainV2();
    co_await awaited2;
    if (!self)
        co_return;
    auto awaited3 = loadToken(KeychainAccount::accessToken);
    std::optional<QString> access = co_await awaited3;
    if (!self)
        co_return;
    auto awaited4 = loadToken(KeychainAccount::refreshToken);
    std::optional<QString> refresh = co_await awaited4;
    if (!self)
        co_return;
    auto awaited5 = loadToken(KeychainAccount::apiToken);
    std::optional<QString> api = co_await awaited5;
    if (!self)
        co_return;
    // A token assigned during the load wins over the stored one, even when it was assigned as
    // nothing: signing out before the load ends must not bring the old token back.
    if (!m_accessAssigned && access) {
        m_accessToken = std::move(access);
        emit accessTokenChanged();
    }
    if (!m_refreshAssigned && refresh) {
        m_refreshToken = std::move(refresh);
        emit refreshTokenChanged();
    }
    if (!m_apiAssigned && api) {
        m_apiToken = std::move(api);
        emit apiTokenChanged();
    }
    // Reached also when no token was found, so listeners can tell an empty session from one still
    // loading.
    m_loaded = true;
    emit loaded();
}

// These names find the stored items, and migrateKeychainV1 also uses them as settings keys;
// changing one would orphan the token saved under it.
QString UserSession::accountName(KeychainAccount account) {
    switch (account) {
    case KeychainAccount::accessToken:
        return QStringLiteral("supabaseAccessToken");
    case KeychainAccount::refreshToken:
        return QStringLiteral("supabaseRefreshToken");
    case KeychainAccount::apiToken:
        return QStringLiteral("vantleApiToken");
    }
    return {};
}

// Tries the current keychain, then the legacy one, because saveWithFallback may have left the
// token there.
QCoro::Task<std::optional<QString>> UserSession::loadToken(KeychainAccount account) {
    const QPointer<UserSession> self(this);
    const QString name = accountName(account);
    auto current = m_keychain.loadKeychainItem(name);
    if (auto value = co_await current)
        co_return value;
    if (!self)
        co_return std::nullopt;
    auto awaited6 = m_keychain.loadLegacyKeychainItem(name);
    co_return co_await awaited6;
}

// Saves to the current keychain and turns to the legacy one only when the entitlement is missing;
// any other error, or one from the second save, reaches the caller. usedLegacy is written only
// after a successful legacy save, so the caller must set it to false beforehand and keep it alive
// until the task ends.
QCoro::Task<void> UserSession::saveWithFallback(std::optional<QString> value, QString account,
                                                bool* usedLegacy) {
    const QPointer<UserSession> self(this);
    bool missingEntitlement = false;
    try {
        auto awaited7 = m_keychain.saveKeychainItem(value, account, true);
        co_await awaited7;
        if (!self)
            co_return;
    } catch (const KeychainStore::KeychainError& error) {
        if (error.status() != Keychain::MissingEntitlement)
            throw;
        // C++ allows no co_await inside a catch handler, so the handler just leaves a flag and the
        // second save follows below.
        missingEntitlement = true;
    }
    // The failed save was awaited too: the session may be gone.
    if (!missingEntitlement || !self)
        co_return;
    auto awaited8 = m_keychain.saveKeychainItem(value, account, false);
    co_await awaited8;
    if (!self)
        co_return;
    if (usedLegacy)
        *usedLegacy = true;
}

// Moves tokens from the plain settings into the keychain. A failure returns without setting the
// flag, so the next start tries again: if the access token was moved and the refresh token failed,
// the first is already gone from the settings and the work resumes at the second.
QCoro::Task<void> UserSession::migrateKeychainV1() {
    const QPointer<UserSession> self(this);
    if (m_defaults.boolValue(kMigrationV1Key).value_or(false))
        co_return;
    for (const KeychainAccount account : kAccounts) {
        // The old defaults key has the same name as the keychain account.
        const QString key = accountName(account);
        const std::optional<QString> value = m_defaults.string(key);
        if (!value)
            continue;
        // A null string stands for no failure.
        QString failure;
        try {
            auto awaited9 = saveWithFallback(value, key);
            co_await awaited9;
            if (!self)
                co_return;
        } catch (const Error& error) {
            failure = error.description();
        }
        if (!failure.isNull()) {
            Log::info(QStringLiteral("[UserSession] migration failed for ") + key + QStringLiteral(": ") +
                      failure);
            co_return;
        }
        // Removed only after its save succeeded, so the token is not lost if the keychain refuses
        // it.
        m_defaults.remove(key);
    }
    m_defaults.setBool(kMigrationV1Key, true);
}

// Moves tokens, then the sync key, from the legacy keychain to the current one. Unlike the first
// migration, a failed save also sets the flag, so it is not tried again; tokens left behind are
// still found through loadToken's legacy read.
QCoro::Task<void> UserSession::migrateKeychainV2() {
    const QPointer<UserSession> self(this);
    if (m_defaults.boolValue(kMigrationV2Key).value_or(false))
        co_return;
    for (const KeychainAccount account : kAccounts) {
        const QString name = accountName(account);
        auto awaited10 = m_keychain.loadLegacyKeychainItem(name);
        const std::optional<QString> value = co_await awaited10;
        if (!self)
            co_return;
        if (!value)
            continue;
        bool usedLegacy = false;
        QString failure;
        try {
            auto awaited11 = saveWithFallback(value, name, &usedLegacy);
            co_await awaited11;
            if (!self)
                co_return;
        } catch (const Error& error) {
            failure = error.description();
        }
        if (!failure.isNull()) {
            Log::info(QStringLiteral("[UserSession] v2 migration skipped for ") + name +
                      QStringLiteral(": ") + failure);
            if (self)
                m_defaults.setBool(kMigrationV2Key, true);
            co_return;
        }
        // Saved only to the legacy keychain, the legacy item is the one copy.
        if (!usedLegacy) {
            auto awaited12 = m_keychain.deleteLegacyKeychainItem(name);
            co_await awaited12;
            if (!self)
                co_return;
        }
    }
    auto awaited13 = m_syncKey.migrateSyncKey();
    co_await awaited13;
    if (!self)
        co_return;
    m_defaults.setBool(kMigrationV2Key, true);
}

// Logs a failed save instead of throwing, so the queue goes on; the token in memory keeps its new
// value. After the wait it uses its own copies alone and needs no check of the session.
QCoro::Task<void> UserSession::saveToken(QString name, std::optional<QString> value) {
    QString failure;
    try {
        auto awaited14 = saveWithFallback(value, name);
        co_await awaited14;
    } catch (const Error& error) {
        failure = error.description();
    }
    if (!failure.isNull())
        Log::info(QStringLiteral("[UserSession] Keychain write failed for ") + name + QStringLiteral(": ") +
                  failure);
}

// The value is captured by copy, so each queued write stores what its own call was given: after
// "a" and then "b", the keychain ends with "b".
void UserSession::writeToken(KeychainAccount account, const std::optional<QString>& value) {
    enqueueKeychainWork([this, name = accountName(account), value] { return saveToken(name, value); });
}

// Nothing removes the key, while an empty string is stored as a value.
void UserSession::setString(const QString& key, const std::optional<QString>& value) {
    if (value)
        m_defaults.setString(key, *value);
    else
        m_defaults.remove(key);
}

void UserSession::setAccessToken(std::optional<QString> value) {
    // The flag tells a load still running to leave this token alone. The signal comes last, when
    // the getter already gives the new value but the keychain write may still be waiting.
    m_accessAssigned = true;
    m_accessToken = std::move(value);
    writeToken(KeychainAccount::accessToken, m_accessToken);
    emit accessTokenChanged();
}

void UserSession::setRefreshToken(std::optional<QString> value) {
    m_refreshAssigned = true;
    m_refreshToken = std::move(value);
    writeToken(KeychainAccount::refreshToken, m_refreshToken);
    emit refreshTokenChanged();
}

void UserSession::setApiToken(std::optional<QString> value) {
    m_apiAssigned = true;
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

// The Data & Sync page's switches: their file write waits on the disk, so
// it is left to a worker thread.
void UserSession::setSyncEnabled(bool value) {
    m_syncEnabled = value;
    m_defaults.setBool(kSyncKey, value, Defaults::Save::inBackground);
    emit syncEnabledChanged();
}

void UserSession::setCloudAccessEnabled(bool value) {
    m_cloudAccessEnabled = value;
    m_defaults.setBool(kCloudAccessKey, value, Defaults::Save::inBackground);
    emit cloudAccessEnabledChanged();
}

// Tests that the values are present, not what they hold; the API token does not count.
bool UserSession::isSignedIn() const {
    return m_accessToken && m_refreshToken && m_userId;
}

// Goes through the setters, so memory, storage and listeners all follow. Listeners are told step
// by step: after the first call isSignedIn is already false while the email is still set.
// Onboarding and cloud access keep their values.
void UserSession::clearSession() {
    setAccessToken(std::nullopt);
    setRefreshToken(std::nullopt);
    setApiToken(std::nullopt);
    setEmail(std::nullopt);
    setUserId(std::nullopt);
    setDisplayName(std::nullopt);
    setSyncEnabled(false);
    // Queued behind the three token writes and any migration still running, so a sync key that the
    // migration moves is deleted afterwards.
    enqueueKeychainWork([this] { return m_syncKey.deleteSyncKey(); });
}

} // namespace vantle
