/*
 * Checks how a UserSession keeps three tokens in the keychain and its profile fields and switches
 * in the defaults, through start-up, assignment, migration, sign-out and the next start. A typical
 * test seeds a fake keychain and a Defaults object, constructs a session, which loads and migrates
 * on construction, and then compares the getters with what both stores hold. Stores outlive
 * sessions, so a second session made on them stands for the next program start. Table rows reuse
 * the defaults but get a new keychain where failures are involved, so the order of resetting,
 * seeding, arming failures and constructing matters. The deferred tests use a keychain that
 * answers later and wait on the event loop before they judge the outcome.
 */
#include "FakeKeychain.h"
#include "support/TaskProbe.h"
#include "account/UserSession.h"
#include "platform/AppPaths.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using test::FakeKeychain;
using Op = FakeKeychain::Op;

namespace {
// Service names: a keychain item is addressed by service and account together, so the same account
// can exist under both services at once. The tests tell a moved token from a fallback by which
// service holds it.
const QString kCurrent = QStringLiteral("vantle");
const QString kLegacy = QStringLiteral("vantle.legacy");
// These account names are also the defaults keys that the first migration reads, so a test seeds
// an old token with defaults.setString(kAccess, ...).
const QString kAccess = QStringLiteral("supabaseAccessToken");
const QString kRefresh = QStringLiteral("supabaseRefreshToken");
const QString kApi = QStringLiteral("vantleApiToken");
// The sync key has a service of its own, with the account "default", instead of being one more
// account beside the tokens.
const QString kSyncKey = QStringLiteral("vantle.sync-key");
const QString kLegacySyncKey = QStringLiteral("vantle.sync-key.legacy");

// One keychain call that is to fail: the operation, service and account must all match, and status
// is what the call then reports. Tables store these as data because they can be armed only once
// the row's own keychain is in place.
struct Failure {
    Op op;
    QString service;
    QString account;
    qint32 status;
};

class UserSessionFixture : public ::testing::Test {
protected:
    // The session works on the fixture's own keychain and defaults, not on copies, so a test can
    // arm failures or inspect items after the session exists.
    std::unique_ptr<UserSession> makeSession() {
        return std::make_unique<UserSession>(KeychainStore(keychain, kCurrent), defaults);
    }
    // Makes a session and returns what it printed.
    std::string makeSessionCapturing(std::unique_ptr<UserSession>& session) {
        // Capture has to start before construction, because the migrations run, and print their
        // failures, while the session is being made. GoogleTest allows one stdout capture at a
        // time, so don't call this inside another.
        testing::internal::CaptureStdout();
        // The new session is fully built before the assignment destroys the one that session held,
        // so for a moment both exist on the same stores.
        session = makeSession();
        return testing::internal::GetCapturedStdout();
    }

    // As fixture members, both stores are destroyed after the test body's locals, so a session
    // never outlives the keychain or defaults it refers to.
    FakeKeychain keychain;
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
};
} // namespace

// An empty start has to be distinguishable from a failed one: tokens and profile fields are
// nullopt, not empty strings, and both migrations count as completed although they found nothing.
TEST_F(UserSessionFixture, NothingStoredGivesTheInitialValues) {
    const auto session = makeSession();
    EXPECT_EQ(session->accessToken(), std::nullopt);
    EXPECT_EQ(session->refreshToken(), std::nullopt);
    EXPECT_EQ(session->apiToken(), std::nullopt);
    EXPECT_EQ(session->email(), std::nullopt);
    EXPECT_EQ(session->userId(), std::nullopt);
    EXPECT_EQ(session->displayName(), std::nullopt);
    EXPECT_FALSE(session->onboardingCompleted());
    EXPECT_FALSE(session->syncEnabled());
    // Cloud access is the one switch that is on when nothing is stored; the other two start off.
    EXPECT_TRUE(session->cloudAccessEnabled());
    EXPECT_FALSE(session->isSignedIn());
    // Both migrations ran once and are recorded; nothing else was written.
    EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v1"), true);
    EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v2"), true);
    EXPECT_TRUE(keychain.items.isEmpty());
}

// A start with mixed storage: a value of the wrong type is treated as if the key were missing, so
// the getter gives its initial value without converting anything.
TEST_F(UserSessionFixture, LoadsStoredValuesAndReadsWrongKindsAsAbsent) {
    keychain.items[{kCurrent, kAccess}] = "a";
    keychain.items[{kLegacy, kRefresh}] = "r"; // found through the legacy fallback
    // With the second migration marked as done, the refresh token stays in the legacy service, so
    // finding it proves the read fallback and not a move.
    defaults.setBool("keychainMigrationCompleted_v2", true);
    defaults.setString("userEmail", "ada@example.org");
    defaults.setBool("userId", true); // not a string
    defaults.setString("userDisplayName", "Ada");
    defaults.setBool("onboardingCompleted", true);
    defaults.setString("syncEnabled", "yes"); // not a Boolean
    defaults.setString("cloudAccessEnabled", "no"); // not a Boolean: true

    auto session = makeSession();
    EXPECT_EQ(session->accessToken(), QStringLiteral("a"));
    EXPECT_EQ(session->refreshToken(), QStringLiteral("r"));
    EXPECT_EQ(session->email(), QStringLiteral("ada@example.org"));
    EXPECT_EQ(session->userId(), std::nullopt);
    EXPECT_EQ(session->displayName(), QStringLiteral("Ada"));
    EXPECT_TRUE(session->onboardingCompleted());
    EXPECT_FALSE(session->syncEnabled());
    EXPECT_TRUE(session->cloudAccessEnabled());

    // A real Boolean false is honoured, which shows that the true above came from the wrong type
    // and not from a switch that ignores its stored value.
    defaults.setBool("cloudAccessEnabled", false);
    session = makeSession();
    EXPECT_FALSE(session->cloudAccessEnabled());
}

// Being signed in depends on three values at once; the e-mail and the API token have no say. Each
// failing row lacks exactly one of the three.
TEST_F(UserSessionFixture, SignedInNeedsAccessRefreshAndUserId) {
    struct Case {
        const char* name;
        bool access, refresh, userId, email;
        bool signedIn;
    };
    const Case cases[] = {
        {"all four", true, true, true, true, true},
        {"no e-mail", true, true, true, false, true},
        {"no user id", true, true, false, true, false},
        {"no refresh token", true, false, true, true, false},
        {"no access token", false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = makeSession();
        // Rows share the fixture's stores, so a new session loads what the row before saved.
        // Without this, "no user id" would still find the "u" stored by "no e-mail" and count as
        // signed in.
        session->clearSession();
        if (c.access)
            session->setAccessToken(QStringLiteral("a"));
        if (c.refresh)
            session->setRefreshToken(QStringLiteral("r"));
        if (c.userId)
            session->setUserId(QStringLiteral("u"));
        if (c.email)
            session->setEmail(QStringLiteral("e"));
        session->setApiToken(QStringLiteral("k")); // never counts
        EXPECT_EQ(session->isSignedIn(), c.signedIn);
    }
}

// Setters store at once and emit their signal without comparing old and new values. Assigning
// nullopt deletes the stored entry instead of saving an empty one.
TEST_F(UserSessionFixture, EveryAssignmentWritesThroughAndIsAnnounced) {
    const auto session = makeSession();
    // The spies are attached after construction, so the counts below come from the assignments
    // alone.
    QSignalSpy apiChanged(session.get(), &UserSession::apiTokenChanged);
    QSignalSpy syncChanged(session.get(), &UserSession::syncEnabledChanged);

    session->setApiToken(QStringLiteral("key-1"));
    EXPECT_EQ(keychain.value(kCurrent, kApi), "key-1");
    session->setApiToken(std::nullopt);
    EXPECT_FALSE(keychain.has(kCurrent, kApi));
    // Two announcements: one for setting the key, one for clearing it.
    EXPECT_EQ(apiChanged.count(), 2);

    session->setEmail(QStringLiteral("ada@example.org"));
    EXPECT_EQ(defaults.string("userEmail"), QStringLiteral("ada@example.org"));
    session->setEmail(std::nullopt);
    EXPECT_FALSE(defaults.contains("userEmail"));

    session->setSyncEnabled(true);
    session->setSyncEnabled(true); // repeats are announced too; listeners drop them
    EXPECT_EQ(defaults.boolValue("syncEnabled"), true);
    EXPECT_EQ(syncChanged.count(), 2);

    session->setOnboardingCompleted(true);
    session->setCloudAccessEnabled(false);
    EXPECT_EQ(defaults.boolValue("onboardingCompleted"), true);
    EXPECT_EQ(defaults.boolValue("cloudAccessEnabled"), false);
}

// The Data & Sync switches are written to the file off the GUI thread; flipped
// back and forth, the next start still reads the last position of each.
TEST_F(UserSessionFixture, SyncSwitchesFlippedReachTheNextStartInTheirLastPosition) {
    const auto session = makeSession();
    // The two switches change at different rates, so a mix-up between them or a stale save shows.
    // Sync ends on because 5 % 2 is 1; cloud access runs on, off, off, on, off, off and ends off
    // because 5 % 3 is 2.
    for (int flip = 0; flip < 6; ++flip) {
        session->setSyncEnabled(flip % 2 == 1);
        session->setCloudAccessEnabled(flip % 3 == 0);
    }
    // Both away from what a start with no file reads.
    ASSERT_EQ(session->syncEnabled(), true);
    ASSERT_EQ(session->cloudAccessEnabled(), false);

    // The saves run on another thread, so the file may still hold an earlier flip until they
    // finish; reading it before this call would make the result depend on timing.
    defaults.waitForSaves();
    // A second Defaults on the same path has to read the file, so the values can't come from the
    // memory of the first one.
    Defaults nextStart(defaults.filePath());
    const UserSession next(KeychainStore(keychain, kCurrent), nextStart);
    EXPECT_EQ(next.syncEnabled(), true);
    EXPECT_EQ(next.cloudAccessEnabled(), false);
}

// Missing entitlement sends the write to the legacy service without a message, while another
// refusal is reported and not retried there. In every row the session keeps the token in memory,
// so the user can go on even if nothing was saved.
TEST_F(UserSessionFixture, TokenWriteFallsBackOrReportsAndKeepsTheValue) {
    struct Case {
        const char* name;
        std::vector<Failure> failures;
        // Where the token must be found after the assignment; both false means that neither
        // service took it.
        bool inCurrent, inLegacy;
        const char* printed; // empty: silent
    };
    // When both services refuse, the message carries the legacy status: the last row prints
    // -25291, not the missing entitlement that came first.
    const Case cases[] = {
        {"saved", {}, true, false, ""},
        {"no entitlement: legacy", {{Op::write, kCurrent, kApi, Keychain::MissingEntitlement}}, false, true, ""},
        {"refused",
         {{Op::write, kCurrent, kApi, Keychain::AuthFailed}},
         false,
         false,
         "[UserSession] Keychain write failed for vantleApiToken: unexpectedStatus(-25293)\n"},
        {"legacy refused too",
         {{Op::write, kCurrent, kApi, Keychain::MissingEntitlement},
          {Op::write, kLegacy, kApi, Keychain::NotAvailable}},
         false,
         false,
         "[UserSession] Keychain write failed for vantleApiToken: unexpectedStatus(-25291)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keychain drops the items and also the failures armed by the row before.
        keychain = FakeKeychain();
        const auto session = makeSession();
        // Armed after the session is made, so that the start-up has passed and the failure meets
        // the assignment below.
        for (const Failure& f : c.failures)
            keychain.fail(f.op, f.service, f.account, f.status);
        testing::internal::CaptureStdout();
        session->setApiToken(QStringLiteral("secret-key"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(session->apiToken(), QStringLiteral("secret-key"));
        EXPECT_EQ(keychain.has(kCurrent, kApi), c.inCurrent);
        EXPECT_EQ(keychain.has(kLegacy, kApi), c.inLegacy);
    }
}

// The first migration takes tokens in the order access, refresh, API. A token leaves the defaults
// only once a keychain service has it, and the first one that can't be saved ends the run without
// setting the completed flag.
TEST_F(UserSessionFixture, MigrationV1MovesTokensOutOfTheDefaults) {
    struct Case {
        const char* name;
        std::vector<QString> inDefaults; // account names holding "<name>-value"
        std::vector<Failure> failures;
        std::vector<QString> expectCurrent;
        std::vector<QString> expectLegacy;
        std::vector<QString> expectLeftInDefaults;
        // Whether the completed flag must be set; false means that the next start tries again.
        bool expectDone;
        const char* printed;
    };
    // In the "refused" row the access token is saved, the refresh token is turned down, and the
    // API token is never tried: one token in the keychain, two still in the defaults, and no flag.
    // A fallback to the legacy service counts as success.
    const Case cases[] = {
        {"nothing to move", {}, {}, {}, {}, {}, true, ""},
        {"refresh token moves", {kRefresh}, {}, {kRefresh}, {}, {}, true, ""},
        {"all three move", {kAccess, kRefresh, kApi}, {}, {kAccess, kRefresh, kApi}, {}, {}, true, ""},
        {"no entitlement: legacy keychain",
         {kAccess},
         {{Op::write, kCurrent, kAccess, Keychain::MissingEntitlement}},
         {},
         {kAccess},
         {},
         true,
         ""},
        {"refused: stops and retries next start",
         {kAccess, kRefresh, kApi},
         {{Op::write, kCurrent, kRefresh, Keychain::AuthFailed}},
         {kAccess},
         {},
         {kRefresh, kApi},
         false,
         "[UserSession] migration failed for supabaseRefreshToken: unexpectedStatus(-25293)\n"},
        {"legacy refused after no entitlement",
         {kAccess, kApi},
         {{Op::write, kCurrent, kAccess, Keychain::MissingEntitlement},
          {Op::write, kLegacy, kAccess, Keychain::InternalError}},
         {},
         {},
         {kAccess, kApi},
         false,
         "[UserSession] migration failed for supabaseAccessToken: unexpectedStatus(-2070)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain = FakeKeychain();
        // The defaults survive from row to row, unlike the keychain. The "refused" row leaves its
        // refresh token behind, and the row after it expects none there; a leftover completed flag
        // would skip the migration altogether.
        for (const QString& key : {kAccess, kRefresh, kApi, QStringLiteral("keychainMigrationCompleted_v1")})
            defaults.remove(key);
        // Keeps the second migration out, so that what ends up in either service is the work of
        // the first one alone.
        defaults.setBool("keychainMigrationCompleted_v2", true);
        for (const QString& account : c.inDefaults)
            defaults.setString(account, account + "-value");
        // Failures must be armed before the session is made, because the writes under test happen
        // during construction.
        for (const Failure& f : c.failures)
            keychain.fail(f.op, f.service, f.account, f.status);

        std::unique_ptr<UserSession> session;
        EXPECT_EQ(makeSessionCapturing(session), c.printed);

        for (const QString& account : {kAccess, kRefresh, kApi}) {
            // The count becomes a bool, so this simply asks whether the account is listed.
            const bool current = std::count(c.expectCurrent.begin(), c.expectCurrent.end(), account);
            const bool legacy = std::count(c.expectLegacy.begin(), c.expectLegacy.end(), account);
            const bool left = std::count(c.expectLeftInDefaults.begin(), c.expectLeftInDefaults.end(), account);
            SCOPED_TRACE(account.toStdString());
            EXPECT_EQ(keychain.has(kCurrent, account), current);
            EXPECT_EQ(keychain.has(kLegacy, account), legacy);
            EXPECT_EQ(defaults.string(account).has_value(), left);
            if (current) {
                EXPECT_EQ(keychain.value(kCurrent, account), (account + "-value").toUtf8());
            }
        }
        // An absent flag and a stored false both count as not done.
        EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v1").value_or(false), c.expectDone);
        // A token moved by either path is loaded; one left in the defaults is not.
        const bool refreshMoved = std::count(c.expectCurrent.begin(), c.expectCurrent.end(), kRefresh) ||
                                  std::count(c.expectLegacy.begin(), c.expectLegacy.end(), kRefresh);
        // The getter must agree with the move: a token still waiting in the defaults isn't used as
        // a substitute, so the session starts without it.
        EXPECT_EQ(session->refreshToken().has_value(), refreshMoved);
        const bool accessMoved = std::count(c.expectCurrent.begin(), c.expectCurrent.end(), kAccess) ||
                                 std::count(c.expectLegacy.begin(), c.expectLegacy.end(), kAccess);
        EXPECT_EQ(session->accessToken().has_value(), accessMoved);
    }
}

// Three starts on the same defaults: the first fails and leaves the token in place, the second
// moves it, and the third ignores a new value under the old key because the flag is set.
TEST_F(UserSessionFixture, MigrationV1RunsAgainUntilItSucceedsThenNeverAgain) {
    defaults.setBool("keychainMigrationCompleted_v2", true);
    defaults.setString(kAccess, "a");
    keychain.fail(Op::write, kCurrent, kAccess, Keychain::AuthFailed);
    std::unique_ptr<UserSession> session;
    // The result is dropped on purpose; capturing merely keeps the expected failure message out of
    // the test output.
    makeSessionCapturing(session);
    EXPECT_EQ(session->accessToken(), std::nullopt); // signed out until it moves

    // Replacing the keychain removes the armed failure, so the next start can succeed with the
    // token still held in the defaults.
    keychain = FakeKeychain();
    session = makeSession();
    EXPECT_EQ(session->accessToken(), QStringLiteral("a"));
    EXPECT_FALSE(defaults.contains(kAccess));

    defaults.setString(kAccess, "late"); // after the move, the defaults are never read again
    session = makeSession();
    EXPECT_EQ(session->accessToken(), QStringLiteral("a"));
    EXPECT_TRUE(defaults.contains(kAccess));
}

// The second migration moves tokens from the legacy service to the current one and then the sync
// key. Unlike the first, it gets a single attempt: the flag is set even after a failure, which is
// acceptable because tokens left behind are still found through the legacy fallback.
TEST_F(UserSessionFixture, MigrationV2MovesLegacyItemsIntoTheCurrentKeychain) {
    struct Case {
        const char* name;
        std::vector<QString> inLegacy;
        bool syncKeyInLegacy;
        std::vector<Failure> failures;
        std::vector<QString> expectCurrent;
        std::vector<QString> expectLegacy;
        // False both when the sync key had to stay in its legacy service and when the row has
        // none.
        bool expectSyncKeyMoved;
        const char* printed;
    };
    // In the "refused" row access moves, refresh is turned down, and the API token and the sync
    // key aren't tried. A refused sync key, in the last row, prints nothing, whereas a refused
    // token prints its status.
    const Case cases[] = {
        {"nothing to move", {}, false, {}, {}, {}, false, ""},
        {"all move with the sync key",
         {kAccess, kRefresh, kApi},
         true,
         {},
         {kAccess, kRefresh, kApi},
         {},
         true,
         ""},
        {"no entitlement: the legacy item stays the one copy",
         {kRefresh},
         false,
         {{Op::write, kCurrent, kRefresh, Keychain::MissingEntitlement}},
         {},
         {kRefresh},
         false,
         ""},
        {"refused: the rest and the sync key stay",
         {kAccess, kRefresh, kApi},
         true,
         {{Op::write, kCurrent, kRefresh, Keychain::AuthFailed}},
         {kAccess},
         {kRefresh, kApi},
         false,
         "[UserSession] v2 migration skipped for supabaseRefreshToken: unexpectedStatus(-25293)\n"},
        {"legacy refused after no entitlement",
         {kApi},
         true,
         {{Op::write, kCurrent, kApi, Keychain::MissingEntitlement},
          {Op::write, kLegacy, kApi, Keychain::UserCanceled}},
         {},
         {kApi},
         false,
         "[UserSession] v2 migration skipped for vantleApiToken: unexpectedStatus(-128)\n"},
        {"sync key refused: its legacy item stays",
         {},
         true,
         {{Op::write, kSyncKey, "default", Keychain::AuthFailed}},
         {},
         {},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain = FakeKeychain();
        defaults.setBool("keychainMigrationCompleted_v1", true);
        // Every row ends with this flag set, so without the removal the rows after the first would
        // skip the migration they test.
        defaults.remove("keychainMigrationCompleted_v2");
        for (const QString& account : c.inLegacy)
            keychain.items[{kLegacy, account}] = (account + "-value").toUtf8();
        if (c.syncKeyInLegacy)
            keychain.items[{kLegacySyncKey, "default"}] = QByteArray("\x00key\xff", 5);
        for (const Failure& f : c.failures)
            keychain.fail(f.op, f.service, f.account, f.status);

        std::unique_ptr<UserSession> session;
        EXPECT_EQ(makeSessionCapturing(session), c.printed);

        for (const QString& account : {kAccess, kRefresh, kApi}) {
            SCOPED_TRACE(account.toStdString());
            const bool current = std::count(c.expectCurrent.begin(), c.expectCurrent.end(), account);
            const bool legacy = std::count(c.expectLegacy.begin(), c.expectLegacy.end(), account);
            EXPECT_EQ(keychain.has(kCurrent, account), current);
            EXPECT_EQ(keychain.has(kLegacy, account), legacy);
        }
        // Tokens are found in either keychain.
        for (const QString& account : c.inLegacy) {
            // Checks all the seeded tokens, moved or not, since the getter must return the same
            // value in both cases.
            const auto& value = account == kAccess    ? session->accessToken()
                                : account == kRefresh ? session->refreshToken()
                                                      : session->apiToken();
            EXPECT_EQ(value, account + "-value");
        }
        EXPECT_EQ(keychain.has(kSyncKey, "default"), c.expectSyncKeyMoved);
        // Where a sync key was seeded, it must be in exactly one of its two services: a move
        // deletes the legacy item, a failed move keeps it. Rows without one are left out, as the
        // negation would expect an item that was never there.
        if (c.syncKeyInLegacy) {
            EXPECT_EQ(keychain.has(kLegacySyncKey, "default"), !c.expectSyncKeyMoved);
        }
        if (c.expectSyncKeyMoved) {
            EXPECT_EQ(keychain.value(kSyncKey, "default"), QByteArray("\x00key\xff", 5));
        }
        // Recorded as done even after a failure.
        EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v2"), true);
    }
}

// Signing out removes the tokens, the profile fields and the sync key and turns sync off, but
// keeps settings that belong to the installation and not to the account.
TEST_F(UserSessionFixture, ClearSessionKeepsOnboardingAndCloudAccess) {
    struct Case {
        const char* name;
        std::vector<Failure> failures;
    };
    // Both rows share the same expectations: a sync key that can't be deleted must not stop the
    // rest of the sign-out.
    const Case cases[] = {
        {"all deletions succeed", {}},
        {"sync key deletion fails", {{Op::remove, kSyncKey, "default", Keychain::AuthFailed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain = FakeKeychain();
        auto session = makeSession();
        session->setAccessToken(QStringLiteral("a"));
        session->setRefreshToken(QStringLiteral("r"));
        session->setApiToken(QStringLiteral("k"));
        session->setEmail(QStringLiteral("ada@example.org"));
        session->setUserId(QStringLiteral("u"));
        session->setDisplayName(QStringLiteral("Ada"));
        session->setOnboardingCompleted(true);
        session->setSyncEnabled(true);
        session->setCloudAccessEnabled(false);
        keychain.items[{kSyncKey, "default"}] = "key";
        for (const Failure& f : c.failures)
            keychain.fail(f.op, f.service, f.account, f.status);
        // Attached after sync was switched on above, so the single announcement expected later is
        // the one from clearSession.
        QSignalSpy syncChanged(session.get(), &UserSession::syncEnabledChanged);

        session->clearSession();

        EXPECT_FALSE(session->isSignedIn());
        EXPECT_EQ(session->apiToken(), std::nullopt);
        EXPECT_EQ(session->email(), std::nullopt);
        EXPECT_EQ(session->displayName(), std::nullopt);
        EXPECT_FALSE(session->syncEnabled());
        EXPECT_EQ(syncChanged.count(), 1);
        EXPECT_TRUE(session->onboardingCompleted());
        EXPECT_FALSE(session->cloudAccessEnabled());
        for (const QString& account : {kAccess, kRefresh, kApi})
            EXPECT_FALSE(keychain.has(kCurrent, account));
        // Looks for the attempt and not for a missing item, because in the second row the deletion
        // is refused.
        EXPECT_TRUE(keychain.calls.contains("remove vantle.sync-key/default"));
        for (const char* key : {"userEmail", "userId", "userDisplayName"})
            EXPECT_FALSE(defaults.contains(key)) << key;
        // Sync is stored as false, not removed: an absent key wouldn't compare equal to false
        // here.
        EXPECT_EQ(defaults.boolValue("syncEnabled"), false);
        EXPECT_EQ(defaults.boolValue("onboardingCompleted"), true);
        EXPECT_EQ(defaults.boolValue("cloudAccessEnabled"), false);
        // The migration flags outlast a sign-out, so the next start doesn't search the old places
        // for tokens again.
        EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v1"), true);
        EXPECT_EQ(defaults.boolValue("keychainMigrationCompleted_v2"), true);

        // The next start finds no account.
        session = makeSession();
        EXPECT_EQ(session->accessToken(), std::nullopt);
        EXPECT_EQ(session->userId(), std::nullopt);
        EXPECT_EQ(session->email(), std::nullopt);
        EXPECT_TRUE(session->onboardingCompleted());
        EXPECT_FALSE(session->cloudAccessEnabled());
        EXPECT_FALSE(session->syncEnabled());
    }
}

// With a keychain that answers later, the session is made at once, its
// tokens arrive with `loaded`, a token set meanwhile wins, and the writes
// reach the keychain in the order of the assignments.
TEST(UserSessionDeferred, TokensArriveLaterAndAssignmentsKeepTheirOrder) {
    // Declared before the session, so it is destroyed after it and is still there for calls that
    // haven't been answered.
    test::DeferredKeychain keychain;
    Defaults defaults(AppPaths::configDir() + "/deferred.json");
    // With both migrations marked as done, the recorded calls contain just the start-up reads and
    // the writes made below.
    defaults.setBool("keychainMigrationCompleted_v1", true);
    defaults.setBool("keychainMigrationCompleted_v2", true);
    keychain.items[{kCurrent, kAccess}] = "stored access";
    keychain.items[{kCurrent, kRefresh}] = "stored refresh";

    UserSession session(KeychainStore(keychain, kCurrent), defaults);
    // Until the reads finish, nullopt means "not known yet"; isLoaded is what separates that from
    // "nothing stored".
    EXPECT_FALSE(session.isLoaded());
    EXPECT_EQ(session.accessToken(), std::nullopt);
    session.setRefreshToken(QStringLiteral("fresh refresh")); // before the read ends
    session.setRefreshToken(std::nullopt);
    session.setRefreshToken(QStringLiteral("last refresh"));

    // Attached before the wait, because the signal is emitted while await lets the keychain
    // answer.
    QSignalSpy loaded(&session, &UserSession::loaded);
    // Waits for the queued writes as well as the reads; otherwise the keychain checks below could
    // run too early.
    test::await(session.keychainSettled());
    EXPECT_TRUE(session.isLoaded());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(session.accessToken(), QStringLiteral("stored access"));
    EXPECT_EQ(session.refreshToken(), QStringLiteral("last refresh"));
    EXPECT_EQ(keychain.value(kCurrent, kRefresh), "last refresh");
    // Reads first, then the three writes in order.
    const qsizetype firstWrite = keychain.calls.indexOf("write vantle/supabaseRefreshToken");
    ASSERT_GE(firstWrite, 0);
    // Comparing everything from the first write to the end shows that no read came later and that
    // the middle deletion wasn't merged away, although the final value would be the same without
    // it.
    EXPECT_EQ(keychain.calls.mid(firstWrite),
              QStringList({"write vantle/supabaseRefreshToken", "remove vantle/supabaseRefreshToken",
                           "write vantle/supabaseRefreshToken"}));
    EXPECT_LT(keychain.calls.indexOf("read vantle/supabaseAccessToken"), firstWrite);
}

// A sign-in (or any token set) while the start-up read waits is never
// overwritten by what the keychain held, for each of the three tokens.
TEST(UserSessionDeferred, ATokenSetDuringTheStartupReadWins) {
    using Setter = void (UserSession::*)(std::optional<QString>);
    using Getter = const std::optional<QString>& (UserSession::*)() const;
    // Pairs each setter with its getter, so that the same steps run for each token and a getter
    // mixed up with another one is noticed.
    const struct {
        const char* name;
        Setter set;
        Getter get;
    } tokens[] = {
        {"access", &UserSession::setAccessToken, &UserSession::accessToken},
        {"refresh", &UserSession::setRefreshToken, &UserSession::refreshToken},
        {"api", &UserSession::setApiToken, &UserSession::apiToken},
    };
    for (const auto& token : tokens) {
        SCOPED_TRACE(token.name);
        test::DeferredKeychain keychain;
        // A separate file for each token keeps one round from reading what another saved.
        Defaults defaults(AppPaths::configDir() + "/meanwhile-" + token.name + ".json");
        defaults.setBool("keychainMigrationCompleted_v1", true);
        defaults.setBool("keychainMigrationCompleted_v2", true);
        for (const QString& account : {kAccess, kRefresh, kApi})
            keychain.items[{kCurrent, account}] = "stored " + account.toUtf8();
        UserSession session(KeychainStore(keychain, kCurrent), defaults);
        (session.*token.set)(QStringLiteral("signed in"));
        test::await(session.keychainSettled());
        // Looks at all three tokens, since the one just set must win while the other two must
        // still receive their stored values.
        for (const auto& other : tokens) {
            SCOPED_TRACE(other.name);
            const std::optional<QString>& value = (session.*other.get)();
            // Has to be an ASSERT, because the next line dereferences the value.
            ASSERT_TRUE(value);
            // The addresses match only for the token set in this round. With "refresh" set, access
            // holds "stored supabaseAccessToken", so both sides are false and the check passes.
            EXPECT_EQ(*value == "signed in", &other == &token) << value->toStdString();
        }
    }
}

// A session deleted while its start-up migrations wait on the keychain (the
// program quitting early) must not be touched when the keychain answers.
TEST(UserSessionDeferred, DeletedWhileMigratingIsNotTouchedAgain) {
    // When the session goes: after so many milliseconds, or once the keychain
    // has answered a call (the next one then waits), here the sync key's
    // read and its save in the current keychain.
    struct Moment {
        int afterMs;
        // Written as the keychain records its calls: operation, service, slash, account. Empty
        // means that the delay alone decides.
        QString afterCall;
    };
    // The delays spread the deletion over different steps of the two migrations; the last two rows
    // tie it to a particular call, so they don't depend on timing.
    const Moment moments[] = {{0, {}},  {10, {}}, {30, {}}, {50, {}}, {70, {}}, {110, {}},
                              {0, "remove " + kLegacy + '/' + kApi},
                              {0, "read " + kLegacySyncKey + "/default"}};
    // Also while a save that failed is caught: the fallback to the legacy
    // keychain and the giving up both come after a wait.
    for (const qint32 currentWrites : {qint32(Keychain::Success), qint32(Keychain::MissingEntitlement),
                                       qint32(Keychain::InternalError)})
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.afterMs);
        SCOPED_TRACE(moment.afterCall.toStdString());
        SCOPED_TRACE(currentWrites);
        test::DeferredKeychain keychain;
        // The name combines delay, call and write status, so each combination starts from its own
        // file. The call's hash is needed because three rows share a delay of 0.
        Defaults defaults(AppPaths::configDir() + "/deleted-" + QString::number(moment.afterMs) +
                          QString::number(qHash(moment.afterCall)) + "-" + QString::number(currentWrites) + ".json");
        // The access token starts in the defaults and the other two in the legacy service, and no
        // completed flag is set, so both migrations have work to do.
        defaults.setString(kAccess, QStringLiteral("old access"));
        keychain.items[{kLegacy, kRefresh}] = "legacy refresh";
        keychain.items[{kLegacy, kApi}] = "legacy api";
        keychain.items[{kLegacySyncKey, "default"}] = "legacy sync key";
        // The status picks the path for tokens: a missing entitlement leads to the legacy service,
        // an internal error to giving up. Writes of the sync key aren't made to fail.
        if (currentWrites != Keychain::Success) {
            for (const QString& account : {kAccess, kRefresh, kApi})
                keychain.fail(Op::write, kCurrent, account, currentWrites);
        }

        auto session = std::make_unique<UserSession>(KeychainStore(keychain, kCurrent), defaults);
        QTest::qWait(moment.afterMs);
        // A migration that gave up earlier never makes the call.
        if (!moment.afterCall.isEmpty())
            (void)QTest::qWaitFor([&] { return keychain.calls.contains(moment.afterCall); }, 1000);
        // The keychain and the defaults stay alive; only the session goes, possibly with a call
        // still waiting.
        session.reset();
        QTest::qWait(400); // every pending keychain call answers
        // Cut short or not, no token is lost on the way.
        for (const QString& account : {kRefresh, kApi})
            EXPECT_TRUE(keychain.has(kCurrent, account) || keychain.has(kLegacy, account)) << account.toStdString();
        // The access token may also still be in the defaults, where its move began. In each place,
        // a copy must be saved before the old one is deleted, or stopping between the two steps
        // would lose the token.
        EXPECT_TRUE(keychain.has(kCurrent, kAccess) || keychain.has(kLegacy, kAccess) || defaults.string(kAccess));
        EXPECT_TRUE(keychain.has(kSyncKey, "default") || keychain.has(kLegacySyncKey, "default"));
    }
}
