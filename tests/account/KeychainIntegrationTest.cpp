// Against the session's real Secret Service (scripts/run-tests.sh starts a
// private gnome-keyring). Each test process uses its own service name, so
// parallel runs never meet, and removes its items afterwards.
#include "account/KeychainStore.h"
#include "account/SyncKeyItem.h"
#include "account/UserSession.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "platform/Uuid.h"
#include "support/TaskProbe.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantle;

namespace {
// TearDown cleans up just these accounts, so a test that stores under another name would leave its
// item in the keyring.
const QStringList kAccounts = {"supabaseAccessToken", "supabaseRefreshToken", "vantleApiToken"};

class KeychainIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but GoogleTest still calls TearDown.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a D-Bus session with a Secret Service (scripts/run-tests.sh)";
    }

    void TearDown() override {
        Keychain& keychain = Keychain::system();
        // Covers both the current and the legacy service name. The returned statuses are ignored,
        // since a test may have stored nothing or already removed its items.
        for (const QString& service : {m_service, Keychain::legacyService(m_service)}) {
            for (const QString& account : kAccounts)
                test::await(keychain.remove(service, account));
        }
        // The sync key has its own service and account, given by its queries, so the loop above
        // doesn't reach it.
        for (const auto& query : {syncKey().syncKeyQuery(), syncKey().legacyQuery()})
            test::await(keychain.remove(query.service, query.account));
    }

    // Each call builds a new store over the same keyring and service name, so one store can read
    // what another wrote.
    KeychainStore store() const { return KeychainStore(Keychain::system(), m_service); }
    SyncKeyItem syncKey() const { return SyncKeyItem(Keychain::system(), m_service); }

    // GoogleTest creates a fixture per test, so the name also differs between tests of one
    // process.
    QString m_service = QStringLiteral("vantle.test.") + newUuidString();
};
} // namespace

TEST_F(KeychainIntegration, SavesLoadsReplacesAndDeletesEachAccount) {
    KeychainStore keychain = store();
    for (const QString& account : kAccounts) {
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(test::await(keychain.loadKeychainItem(account)), std::nullopt);
        // An empty optional as the value means delete. The last argument picks the place: true for
        // the current item, false for the legacy one.
        test::await(keychain.saveKeychainItem(std::nullopt, account, true)); // deleting nothing is fine

        test::await(keychain.saveKeychainItem(account + "-first ünïcode", account, true));
        // The accented letters show that the text survives the trip to bytes and back.
        EXPECT_EQ(test::await(keychain.loadKeychainItem(account)), account + "-first ünïcode");

        test::await(keychain.saveKeychainItem(account + "-second", account, true));
        EXPECT_EQ(test::await(keychain.loadKeychainItem(account)), account + "-second");
        // A save to the current place must not leave a second copy in the legacy one.
        EXPECT_EQ(test::await(keychain.loadLegacyKeychainItem(account)), std::nullopt);

        test::await(keychain.saveKeychainItem(std::nullopt, account, true));
        EXPECT_EQ(test::await(keychain.loadKeychainItem(account)), std::nullopt);
    }
}

// A quit requested while a job waits must not end the wait early: the job
// would pass for a success with nothing read and nothing written.
TEST_F(KeychainIntegration, AQuitRequestedMeanwhileDoesNotCutAJobShort) {
    KeychainStore keychain = store();
    // The save starts at once and is left pending, so the exit request below falls in the middle
    // of it.
    QCoro::Task<void> save =
        keychain.saveKeychainItem(QStringLiteral("written while quitting"), kAccounts[0], true);
    QCoreApplication::exit(0);
    // Processes events by hand, as an event loop started with exec could be ended by the exit
    // request. WaitForMoreEvents sleeps until something arrives, so the loop doesn't spin.
    while (!save.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Reading the item back proves that the write took place, not merely that the task ended.
    EXPECT_EQ(test::await(keychain.loadKeychainItem(kAccounts[0])), QStringLiteral("written while quitting"));
}

TEST_F(KeychainIntegration, LegacyItemsAreApartFromCurrentOnes) {
    KeychainStore keychain = store();
    test::await(keychain.saveKeychainItem(QStringLiteral("old"), "supabaseRefreshToken", false));
    EXPECT_EQ(test::await(keychain.loadKeychainItem("supabaseRefreshToken")), std::nullopt);
    EXPECT_EQ(test::await(keychain.loadLegacyKeychainItem("supabaseRefreshToken")), QStringLiteral("old"));

    test::await(keychain.deleteLegacyKeychainItem("supabaseRefreshToken"));
    // The second deletion finds nothing and must still finish without an error.
    test::await(keychain.deleteLegacyKeychainItem("supabaseRefreshToken"));
    EXPECT_EQ(test::await(keychain.loadLegacyKeychainItem("supabaseRefreshToken")), std::nullopt);
}

TEST_F(KeychainIntegration, ItemThatIsNotUtf8LoadsAsNothing) {
    // Written straight to the keychain, because the store only takes text. The length is given
    // since the data holds a zero byte that would otherwise cut it short, and 0xff can't occur in
    // UTF-8.
    ASSERT_EQ(
        test::await(Keychain::system().write(m_service, "vantleApiToken", QByteArray("\xff\xfe\x00x", 4))),
        Keychain::Success);
    EXPECT_EQ(test::await(store().loadKeychainItem("vantleApiToken")), std::nullopt);
}

TEST_F(KeychainIntegration, SyncKeySavedTwiceHoldsTheSecondValue) {
    SyncKeyItem item = syncKey();
    // Four raw bytes, including a zero, against 32 in the second value: any remainder of the first
    // or a cut at the zero would show up in the comparison.
    const QByteArray first("\x00\x01\xfe\xff", 4);
    const QByteArray second(32, '\x7f');
    test::await(item.saveSyncKey(first));
    test::await(item.saveSyncKey(second));
    const auto query = item.syncKeyQuery();
    // Reads through the keychain itself, so the check doesn't depend on SyncKeyItem's own code.
    const Keychain::ReadResult read = test::await(Keychain::system().read(query.service, query.account));
    EXPECT_EQ(read.status, Keychain::Success);
    EXPECT_EQ(read.data, second);

    test::await(item.deleteSyncKey());
    test::await(item.deleteSyncKey()); // signing out without an item is not an error
    EXPECT_EQ(test::await(Keychain::system().read(query.service, query.account)).status,
              Keychain::ItemNotFound);
}

TEST_F(KeychainIntegration, SyncKeyMovesOutOfTheLegacyKeychain) {
    SyncKeyItem item = syncKey();
    const auto current = item.syncKeyQuery();
    const auto legacy = item.legacyQuery();

    test::await(item.migrateSyncKey()); // nothing to move: nothing changes
    EXPECT_EQ(test::await(Keychain::system().read(current.service, current.account)).status,
              Keychain::ItemNotFound);

    // Eight bytes: a zero, the six letters and 0xff. The key is binary, so the move must neither
    // stop at the zero nor treat it as text.
    const QByteArray key("\x00secret\xff", 8);
    ASSERT_EQ(test::await(Keychain::system().write(legacy.service, legacy.account, key)), Keychain::Success);
    test::await(item.migrateSyncKey());
    EXPECT_EQ(test::await(Keychain::system().read(current.service, current.account)).data, key);
    // The legacy item has to be gone, so this is a move and not a copy.
    EXPECT_EQ(test::await(Keychain::system().read(legacy.service, legacy.account)).status,
              Keychain::ItemNotFound);
}

TEST_F(KeychainIntegration, SessionTokensSurviveARestartAndSignOutClearsThem) {
    // Shared by all three sessions below; each new UserSession on the same keychain service and
    // defaults plays a restart of the application.
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    {
        UserSession session(store(), defaults);
        session.setAccessToken(QStringLiteral("access"));
        session.setRefreshToken(QStringLiteral("refresh"));
        session.setUserId(QStringLiteral("user-1"));
        // The setters aren't awaited, so the keychain writes may still be under way; the session
        // must not go out of scope before they finish.
        test::await(session.keychainSettled());
        // Stored only so that the end of the test can show that clearing the session removes the
        // sync key too.
        test::await(syncKey().saveSyncKey("key"));
    }
    {
        UserSession session(store(), defaults);
        // A new session loads its tokens in the background, so they can be checked only after this
        // wait.
        test::await(session.keychainSettled());
        EXPECT_TRUE(session.isLoaded());
        EXPECT_EQ(session.accessToken(), QStringLiteral("access"));
        EXPECT_EQ(session.refreshToken(), QStringLiteral("refresh"));
        EXPECT_TRUE(session.isSignedIn());
        session.clearSession();
        test::await(session.keychainSettled());
    }
    // A third session shows that the tokens are gone from the keychain and not just from the
    // memory of the one that was cleared.
    UserSession session(store(), defaults);
    test::await(session.keychainSettled());
    EXPECT_EQ(session.accessToken(), std::nullopt);
    EXPECT_EQ(session.refreshToken(), std::nullopt);
    EXPECT_FALSE(session.isSignedIn());
    const auto query = syncKey().syncKeyQuery();
    EXPECT_EQ(test::await(Keychain::system().read(query.service, query.account)).status,
              Keychain::ItemNotFound);
}

// Without a Secret Service a save is a keychain failure and the token is
// written nowhere else.
TEST(KeychainWithoutSecretService, FailsAndKeepsNoPlaintextCopy) {
    // The keyring library keeps the first bus it reached for the rest of
    // the process.
    if (test::ranInOwnProcess({{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("unix:path=/nonexistent/vantle-test-bus")}}))
        return;
    // Runs only where ranInOwnProcess returned false, with a bus address that leads to no Secret
    // Service.
    KeychainStore keychain(Keychain::system(), QStringLiteral("vantle.test.") + newUuidString());
    try {
        test::await(
            keychain.saveKeychainItem(QStringLiteral("plain-secret-token"), "supabaseAccessToken", true));
        // FAIL returns from the test without throwing, so the handler below can't swallow it.
        FAIL() << "the save succeeded without a keyring";
    } catch (const KeychainStore::KeychainError& error) {
        // Only failure as such is required, as the exact status depends on the keyring library.
        EXPECT_NE(error.status(), Keychain::Success);
    }
    // Unlike a save, a load without a keyring doesn't throw; it gives nothing.
    EXPECT_EQ(test::await(keychain.loadKeychainItem("supabaseAccessToken")), std::nullopt);

    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    // Capturing starts before the session exists, so whatever it prints while loading is searched
    // for the token too.
    testing::internal::CaptureStdout();
    UserSession session(keychain, defaults);
    session.setAccessToken(QStringLiteral("plain-secret-token"));
    test::await(session.keychainSettled());
    const std::string out = testing::internal::GetCapturedStdout();
    // The searched text stops at the opening bracket, which leaves the status number open.
    EXPECT_NE(out.find("[UserSession] Keychain write failed for supabaseAccessToken: unexpectedStatus("),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("plain-secret-token"), std::string::npos);
    EXPECT_EQ(session.accessToken(), QStringLiteral("plain-secret-token")); // kept in memory only

    // Hidden entries are included because configuration folders often start with a dot and would
    // otherwise be passed over.
    QDirIterator files(AppPaths::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that can't be opened ends the test, since skipping it would count it as free of
        // the token.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("plain-secret-token")) << file.fileName().toStdString();
    }
}
