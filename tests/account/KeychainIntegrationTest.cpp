// Against the session's real Secret Service (scripts/run-tests.sh starts a
// private gnome-keyring). Each test process uses its own service name, so
// parallel runs never meet, and removes its items afterwards.
#include "account/KeychainStore.h"
#include "account/SyncKeyItem.h"
#include "account/UserSession.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "platform/Uuid.h"

#include <QDirIterator>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantle;

namespace {
const QStringList kAccounts = {"supabaseAccessToken", "supabaseRefreshToken", "vantleApiToken"};

class KeychainIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a D-Bus session with a Secret Service (scripts/run-tests.sh)";
    }

    void TearDown() override {
        Keychain& keychain = Keychain::system();
        for (const QString& service : {m_service, Keychain::legacyService(m_service)}) {
            for (const QString& account : kAccounts)
                keychain.remove(service, account);
        }
        for (const auto& query : {syncKey().syncKeyQuery(), syncKey().legacyQuery()})
            keychain.remove(query.service, query.account);
    }

    KeychainStore store() const { return KeychainStore(Keychain::system(), m_service); }
    SyncKeyItem syncKey() const { return SyncKeyItem(Keychain::system(), m_service); }

    QString m_service = QStringLiteral("vantle.test.") + newUuidString();
};
} // namespace

TEST_F(KeychainIntegration, SavesLoadsReplacesAndDeletesEachAccount) {
    KeychainStore keychain = store();
    for (const QString& account : kAccounts) {
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(keychain.loadKeychainItem(account), std::nullopt);
        keychain.saveKeychainItem(std::nullopt, account, true); // deleting nothing is fine

        keychain.saveKeychainItem(account + "-first ünïcode", account, true);
        EXPECT_EQ(keychain.loadKeychainItem(account), account + "-first ünïcode");

        keychain.saveKeychainItem(account + "-second", account, true);
        EXPECT_EQ(keychain.loadKeychainItem(account), account + "-second");
        EXPECT_EQ(keychain.loadLegacyKeychainItem(account), std::nullopt);

        keychain.saveKeychainItem(std::nullopt, account, true);
        EXPECT_EQ(keychain.loadKeychainItem(account), std::nullopt);
    }
}

// A quit requested while a job waits must not end the wait early: the job
// would pass for a success with nothing read and nothing written.
TEST_F(KeychainIntegration, AQuitRequestedMeanwhileDoesNotCutAJobShort) {
    KeychainStore keychain = store();
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    keychain.saveKeychainItem(QStringLiteral("written while quitting"), kAccounts[0], true);
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    EXPECT_EQ(keychain.loadKeychainItem(kAccounts[0]), QStringLiteral("written while quitting"));
}

TEST_F(KeychainIntegration, LegacyItemsAreApartFromCurrentOnes) {
    KeychainStore keychain = store();
    keychain.saveKeychainItem(QStringLiteral("old"), "supabaseRefreshToken", false);
    EXPECT_EQ(keychain.loadKeychainItem("supabaseRefreshToken"), std::nullopt);
    EXPECT_EQ(keychain.loadLegacyKeychainItem("supabaseRefreshToken"), QStringLiteral("old"));

    keychain.deleteLegacyKeychainItem("supabaseRefreshToken");
    keychain.deleteLegacyKeychainItem("supabaseRefreshToken");
    EXPECT_EQ(keychain.loadLegacyKeychainItem("supabaseRefreshToken"), std::nullopt);
}

TEST_F(KeychainIntegration, ItemThatIsNotUtf8LoadsAsNothing) {
    ASSERT_EQ(Keychain::system().write(m_service, "vantleApiToken", QByteArray("\xff\xfe\x00x", 4)),
              Keychain::Success);
    EXPECT_EQ(store().loadKeychainItem("vantleApiToken"), std::nullopt);
}

TEST_F(KeychainIntegration, SyncKeySavedTwiceHoldsTheSecondValue) {
    SyncKeyItem item = syncKey();
    const QByteArray first("\x00\x01\xfe\xff", 4);
    const QByteArray second(32, '\x7f');
    item.saveSyncKey(first);
    item.saveSyncKey(second);
    const auto query = item.syncKeyQuery();
    const Keychain::ReadResult read = Keychain::system().read(query.service, query.account);
    EXPECT_EQ(read.status, Keychain::Success);
    EXPECT_EQ(read.data, second);

    item.deleteSyncKey();
    item.deleteSyncKey(); // signing out without an item is not an error
    EXPECT_EQ(Keychain::system().read(query.service, query.account).status, Keychain::ItemNotFound);
}

TEST_F(KeychainIntegration, SyncKeyMovesOutOfTheLegacyKeychain) {
    SyncKeyItem item = syncKey();
    const auto current = item.syncKeyQuery();
    const auto legacy = item.legacyQuery();

    item.migrateSyncKey(); // nothing to move: nothing changes
    EXPECT_EQ(Keychain::system().read(current.service, current.account).status, Keychain::ItemNotFound);

    const QByteArray key("\x00secret\xff", 8);
    ASSERT_EQ(Keychain::system().write(legacy.service, legacy.account, key), Keychain::Success);
    item.migrateSyncKey();
    EXPECT_EQ(Keychain::system().read(current.service, current.account).data, key);
    EXPECT_EQ(Keychain::system().read(legacy.service, legacy.account).status, Keychain::ItemNotFound);
}

TEST_F(KeychainIntegration, SessionTokensSurviveARestartAndSignOutClearsThem) {
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    {
        UserSession session(store(), defaults);
        session.setAccessToken(QStringLiteral("access"));
        session.setRefreshToken(QStringLiteral("refresh"));
        session.setUserId(QStringLiteral("user-1"));
        syncKey().saveSyncKey("key");
    }
    {
        UserSession session(store(), defaults);
        EXPECT_EQ(session.accessToken(), QStringLiteral("access"));
        EXPECT_EQ(session.refreshToken(), QStringLiteral("refresh"));
        EXPECT_TRUE(session.isSignedIn());
        session.clearSession();
    }
    UserSession session(store(), defaults);
    EXPECT_EQ(session.accessToken(), std::nullopt);
    EXPECT_EQ(session.refreshToken(), std::nullopt);
    EXPECT_FALSE(session.isSignedIn());
    const auto query = syncKey().syncKeyQuery();
    EXPECT_EQ(Keychain::system().read(query.service, query.account).status, Keychain::ItemNotFound);
}

// Without a Secret Service a save is a keychain failure and the token is
// written nowhere else.
TEST(KeychainWithoutSecretService, FailsAndKeepsNoPlaintextCopy) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    KeychainStore keychain(Keychain::system(), QStringLiteral("vantle.test.") + newUuidString());
    try {
        keychain.saveKeychainItem(QStringLiteral("plain-secret-token"), "supabaseAccessToken", true);
        FAIL() << "the save succeeded without a keyring";
    } catch (const KeychainStore::KeychainError& error) {
        EXPECT_NE(error.status(), Keychain::Success);
    }
    EXPECT_EQ(keychain.loadKeychainItem("supabaseAccessToken"), std::nullopt);

    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    testing::internal::CaptureStdout();
    UserSession session(keychain, defaults);
    session.setAccessToken(QStringLiteral("plain-secret-token"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[UserSession] Keychain write failed for supabaseAccessToken: unexpectedStatus("),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("plain-secret-token"), std::string::npos);
    EXPECT_EQ(session.accessToken(), QStringLiteral("plain-secret-token")); // kept in memory only

    QDirIterator files(AppPaths::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("plain-secret-token")) << file.fileName().toStdString();
    }
}
