/*
 * Takes the Updater from raw feed bytes to the state a user would see. The first tests call
 * verifiedRelease and isNewer directly; the fixture tests run whole checks against FeedServer,
 * which serves a feed and its signature, with real fetching, a fixed clock and settings in a
 * temporary directory. A check fetches the feed, then the signature, verifies the bytes, compares
 * versions and stores the check date. The later tests cover when start may begin a check, which
 * configurations make updates unavailable, and how the environment supplies them.
 */
#include "support/TaskProbe.h"
#include "support/Ed25519TestKey.h"
#include "support/HttpTestServer.h"
#include "account/UpdaterController.h"
#include "platform/Clock.h"
#include "platform/Updater.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

using namespace vantle;
using test::HttpTestServer;

namespace {
using TestKey = test::Ed25519TestKey;

// Signatures are made over exactly these bytes, so even a change of spacing calls for a new one.
const QByteArray kFeed = R"({"version":"1.4.0","url":"https://example.org/releases/1.4.0","notes":"Faster board"})";

// The feed server: /feed.json and /feed.json.sig.
struct FeedServer {
    // The feed is signed as it is passed in. The handler reads the members when a request arrives,
    // so a test can change feed or signature afterwards and leave the two mismatched. It captures
    // this, so the object has to stay where it was built, and it writes this->feed because the
    // plain name means the constructor's parameter.
    explicit FeedServer(const TestKey& key, QByteArray feed = kFeed)
        : feed(feed), signature(key.sign(feed)), server([this](const HttpTestServer::Request& request) {
              if (request.target == "/feed.json")
                  return HttpTestServer::reply(200, this->feed);
              // The trailing line break means that the updater has to cope with a signature file
              // that ends in one.
              if (request.target == "/feed.json.sig")
                  return HttpTestServer::reply(signatureStatus, signature + "\n");
              return HttpTestServer::reply(404);
          }) {}

    // The default version, 1.3.2, is older than the 1.4.0 in kFeed, so an unchanged configuration
    // leads to an available update.
    Updater::Configuration configuration(const TestKey& key, QString version = "1.3.2") const {
        return {server.baseUrl() + "/feed.json", key.publicKey().toBase64(), version};
    }

    QByteArray feed;
    QByteArray signature;
    int signatureStatus = 200;
    // Declared last so that it starts after the data it serves has been set up, and is destroyed
    // before that data.
    HttpTestServer server;
};

class UpdaterFixture : public ::testing::Test {
protected:
    // A fixed time lets the tests compare check dates exactly. The source is shared by the whole
    // process, so TearDown must reset it.
    void SetUp() override { Clock::setSourceForTesting([] { return 1750000000.0; }); }
    void TearDown() override { Clock::setSourceForTesting({}); }

    // An updater on the feed server through the program's own fetch.
    std::unique_ptr<Updater> updaterFor(const Updater::Configuration& configuration) {
        return std::make_unique<Updater>(configuration, UpdaterController::defaultFetch(), defaults,
                                         [this](const QUrl& url) {
                                             // Records the address instead of opening it, so a
                                             // test can see which page would have been shown.
                                             opened.append(url);
                                             return true;
                                         });
    }

    // Must stay above defaults, whose path is built from it. In reverse order of destruction, the
    // directory is also removed after defaults is gone.
    QTemporaryDir dir;
    Defaults defaults{dir.filePath("defaults.json")};
    QList<QUrl> opened;
    TestKey key;
};
} // namespace

TEST(UpdaterFeed, OnlyTheSignedBytesAreAccepted) {
    const TestKey key;
    const TestKey otherKey;
    const Updater::Release release = Updater::verifiedRelease(kFeed, key.sign(kFeed), key.publicKey());
    EXPECT_EQ(release, (Updater::Release{"1.4.0", QUrl("https://example.org/releases/1.4.0"), "Faster board"}));

    QByteArray modifiedFeed = kFeed;
    modifiedFeed.replace("1.4.0", "9.4.0");
    // One bit is flipped in the decoded signature, which is then encoded again. It stays
    // well-formed and of the right length, so only the verification itself can refuse it.
    QByteArray modifiedSignature = QByteArray::fromBase64(key.sign(kFeed));
    modifiedSignature[10] = static_cast<char>(modifiedSignature[10] ^ 0x01);
    struct Case {
        const char* name;
        QByteArray feed;
        QByteArray signature;
    };
    // The added blank would not change the meaning of the JSON, yet it is refused, because the
    // signature covers bytes and not content. The short one has 32 bytes where an Ed25519
    // signature has 64.
    const Case refused[] = {
        {"feed changed after signing", modifiedFeed, key.sign(kFeed)},
        {"feed with a trailing blank", kFeed + " ", key.sign(kFeed)},
        {"signature changed", kFeed, modifiedSignature.toBase64()},
        {"signed by another key", kFeed, otherKey.sign(kFeed)},
        {"signature not base64", kFeed, "not base64 !!"},
        {"signature too short", kFeed, QByteArray(32, 'a').toBase64()},
        {"no signature", kFeed, {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            Updater::verifiedRelease(c.feed, c.signature, key.publicKey());
            ADD_FAILURE() << "accepted";
        } catch (const Updater::FeedError& error) {
            // The text is the same for every row, whether the signature is missing, unreadable or
            // simply wrong.
            EXPECT_EQ(error.description(), "The update feed's signature is not valid");
        }
    }
}

TEST(UpdaterFeed, SignedButMalformedFeedsAreRefused) {
    const TestKey key;
    struct Case {
        QByteArray feed;
        const char* message;
    };
    // The page address is limited by scheme as well as presence, since openReleasePage passes it
    // on to be opened: a file address is refused, while the http one further down is accepted.
    const Case cases[] = {
        {R"(["1.4.0"])", "The update feed is not a JSON object"},
        {R"({"url":"https://example.org"})", "The update feed has no valid version"},
        {R"({"version":"1.4 beta","url":"https://example.org"})", "The update feed has no valid version"},
        {R"({"version":"1.4.0"})", "The update feed has no valid page address"},
        {R"({"version":"1.4.0","url":"file:///etc/passwd"})", "The update feed has no valid page address"},
        {R"({"version":"1.4.0","url":"https://example.org","notes":5})", "The update feed's notes are not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed.toStdString());
        try {
            // Each feed gets a valid signature for its own bytes, so a refusal can only come from
            // reading the content.
            Updater::verifiedRelease(c.feed, key.sign(c.feed), key.publicKey());
            ADD_FAILURE() << "accepted";
        } catch (const Updater::FeedError& error) {
            EXPECT_EQ(error.description(), c.message);
        }
    }
    const QByteArray withoutNotes = R"({"version":"2.0","url":"http://example.org/2"})";
    // Missing notes count as empty text, whereas notes of another kind, like the 5 above, refuse
    // the whole feed.
    EXPECT_EQ(Updater::verifiedRelease(withoutNotes, key.sign(withoutNotes), key.publicKey()).notes, "");
}

TEST(UpdaterFeed, VersionOrder) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // Parts are compared as numbers, so 1.10 is newer than 1.9, and missing parts count as zero,
    // which makes 1.4 and 1.4.0 equal in both directions. If either side can't be read as a
    // version the answer is false, so no update is offered.
    const Case cases[] = {
        {"1.4.0", "1.3.9", true}, {"1.10", "1.9", true},   {"2", "1.99.99", true}, {"1.4.0", "1.4", false},
        {"1.4", "1.4.0", false},  {"1.3.9", "1.4", false}, {"x", "1.0", false},    {"1.0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
        EXPECT_EQ(Updater::isNewer(c.candidate, c.current), c.newer);
    }
}

TEST_F(UpdaterFixture, SignedFeedWithANewerVersionIsShownAndItsPageOpened) {
    FeedServer feed(key);
    const auto updater = updaterFor(feed.configuration(key));
    // No check has run yet, so there is no release whose page could be opened.
    EXPECT_FALSE(updater->openReleasePage());
    // Attached after construction, so it counts signals from the check alone.
    QSignalSpy settings(updater.get(), &Updater::settingsChanged);

    test::await(updater->checkForUpdates());
    EXPECT_EQ(updater->status(), Updater::Status::updateAvailable) << updater->statusMessage().toStdString();
    EXPECT_EQ(updater->statusMessage(), "Version 1.4.0 is available.");
    ASSERT_TRUE(updater->availableRelease());
    EXPECT_EQ(updater->availableRelease()->notes, "Faster board");
    EXPECT_EQ(updater->lastUpdateCheckDate(), 1750000000.0);
    // A second Defaults on the same path shows that the date reached the file and not just memory.
    EXPECT_EQ(Defaults(defaults.filePath()).number(Updater::kLastCheckDateKey), 1750000000.0);
    EXPECT_EQ(settings.count(), 1);

    EXPECT_TRUE(updater->openReleasePage());
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/releases/1.4.0")});
    ASSERT_EQ(feed.server.requests().size(), 2);
    EXPECT_EQ(feed.server.requests()[0].target, "/feed.json");
    EXPECT_EQ(feed.server.requests()[1].target, "/feed.json.sig");
}

TEST_F(UpdaterFixture, SameVersionIsUpToDate) {
    FeedServer feed(key);
    // The feed offers 1.4.0, which equals 1.4 once the missing part counts as zero.
    const auto updater = updaterFor(feed.configuration(key, "1.4"));
    test::await(updater->checkForUpdates());
    EXPECT_EQ(updater->status(), Updater::Status::upToDate);
    EXPECT_FALSE(updater->availableRelease());
    // A check that finds nothing new still counts as done and moves the date forward.
    EXPECT_EQ(updater->lastUpdateCheckDate(), 1750000000.0);
}

TEST_F(UpdaterFixture, RefusedFeedsFailTheCheckAndKeepTheLastDate) {
    struct Case {
        const char* name;
        std::function<void(FeedServer&)> spoil;
        const char* message;
    };
    // The changes are made after FeedServer has signed its feed. The first alters the bytes under
    // an old signature, the second signs the right bytes with a fresh key, and the third leaves
    // the signature file unavailable.
    const Case cases[] = {
        {"feed modified in transit",
         [](FeedServer& f) { f.feed.replace("example.org", "evil.example"); },
         "Couldn't check for updates: The update feed's signature is not valid"},
        {"signature modified", [](FeedServer& f) { f.signature = TestKey().sign(f.feed); },
         "Couldn't check for updates: The update feed's signature is not valid"},
        {"signature missing", [](FeedServer& f) { f.signatureStatus = 404; },
         "Couldn't check for updates: The update server answered with status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known earlier date, set again for each row. It must still be 5 after the failure,
        // otherwise the daily schedule would count a failed check as done and put off the next
        // one.
        defaults.setNumber(Updater::kLastCheckDateKey, 5);
        FeedServer feed(key);
        c.spoil(feed);
        const auto updater = updaterFor(feed.configuration(key));
        test::await(updater->checkForUpdates());
        EXPECT_EQ(updater->status(), Updater::Status::failed);
        EXPECT_EQ(updater->statusMessage(), c.message);
        EXPECT_FALSE(updater->availableRelease());
        EXPECT_EQ(updater->lastUpdateCheckDate(), 5);
    }
}

TEST_F(UpdaterFixture, AutomaticCheckHonoursItsFlag) {
    FeedServer feed(key);
    EXPECT_TRUE(updaterFor(feed.configuration(key))->automaticallyChecksForUpdates()); // on by default

    defaults.setBool(Updater::kAutomaticChecksKey, false);
    {
        UpdaterController controller(feed.configuration(key), UpdaterController::defaultFetch(), defaults);
        controller.updater().start(); // as the program does once its window has painted
        // Gives a request that was started by mistake time to arrive before the list is checked.
        test::spin(300);
        EXPECT_TRUE(feed.server.requests().isEmpty());
        EXPECT_EQ(controller.updater().status(), Updater::Status::idle);
        EXPECT_FALSE(controller.updater().lastUpdateCheckDate());
    }

    UpdaterController off(feed.configuration(key), UpdaterController::defaultFetch(), defaults);
    QSignalSpy changed(&off.updater(), &Updater::settingsChanged);
    // This only stores the flag and emits the signal. The controller is never started, so it adds
    // nothing to the server's request list.
    off.updater().setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Defaults(defaults.filePath()).boolValue(Updater::kAutomaticChecksKey), true);

    // Built after the flag was stored as true, so this one is allowed to check when started.
    UpdaterController controller(feed.configuration(key), UpdaterController::defaultFetch(), defaults);
    controller.updater().start();
    // The status changes before start returns, so the wait below can't mistake the initial idle
    // state for a finished check.
    EXPECT_EQ(controller.updater().status(), Updater::Status::checking);
    ASSERT_TRUE(test::waitUntil([&] { return controller.updater().status() != Updater::Status::checking; }));
    EXPECT_EQ(controller.updater().status(), Updater::Status::updateAvailable);
    EXPECT_EQ(feed.server.requests().size(), 2);
    EXPECT_EQ(controller.updater().lastUpdateCheckDate(), 1750000000.0);
}

// The background check's schedule: a day after the last check that read a
// feed, and whenever the last check lies ahead of the clock.
TEST_F(UpdaterFixture, BackgroundChecksComeAtMostDaily) {
    FeedServer feed(key);
    const double now = 1750000000.0;
    // The two rows around the interval fix the boundary: exactly one interval ago is due, one
    // second less is not. With the last check at now + 3600 the elapsed time is -3600, so a plain
    // comparison would hold checks back for a day and an hour.
    const struct {
        const char* name;
        std::optional<double> lastCheck;
        bool automatic;
        bool due;
    } cases[] = {
        {"never checked", std::nullopt, true, true},
        {"checked a minute ago", now - 60, true, false},
        {"checked a second short of a day ago", now - Updater::kCheckInterval + 1, true, false},
        {"checked a day ago", now - Updater::kCheckInterval, true, true},
        {"last check after now: the clock went back", now + 3600, true, true},
        {"automatic checks off", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by all rows and a successful check stores a new date, so the key
        // has to be set or removed each time.
        if (c.lastCheck)
            defaults.setNumber(Updater::kLastCheckDateKey, *c.lastCheck);
        else
            defaults.remove(Updater::kLastCheckDateKey);
        defaults.setBool(Updater::kAutomaticChecksKey, c.automatic);
        const auto updater = updaterFor(feed.configuration(key));
        EXPECT_EQ(updater->isBackgroundCheckDue(), c.due);
        // One server serves all the rows, so requests are counted as a difference: two for a check
        // that ran, the feed and its signature, and none otherwise.
        const qsizetype before = feed.server.requests().size();
        updater->start();
        // When nothing is due the status never becomes checking, and the wait ends at once.
        ASSERT_TRUE(test::waitUntil([&] { return updater->status() != Updater::Status::checking; }));
        EXPECT_EQ(feed.server.requests().size() - before, c.due ? 2 : 0);
    }
}

TEST_F(UpdaterFixture, WithoutFeedOrKeyUpdatesAreUnavailable) {
    FeedServer feed(key);
    const Updater::Configuration good = feed.configuration(key);
    struct Case {
        const char* name;
        Updater::Configuration configuration;
        const char* saying;
    };
    // Each row breaks one part of a working configuration. A key of 16 bytes decodes properly but
    // an Ed25519 public key has 32. The messages are compared by their beginnings only.
    const Case cases[] = {
        {"no feed", {"", good.publicKey, "1.0"}, "The update feed is not set (updateFeedUrl in "},
        {"no key", {good.feedUrl, "", "1.0"}, "The update signing key is not set (updatePublicKey in "},
        {"key of the wrong size", {good.feedUrl, QByteArray(16, 'k').toBase64(), "1.0"},
         "The update signing key is not valid (updatePublicKey in "},
        {"key not base64", {good.feedUrl, "%%%", "1.0"}, "The update signing key is not valid"},
        {"no version", {good.feedUrl, good.publicKey, ""}, "Updates are unavailable: this program's version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterController controller(c.configuration, UpdaterController::defaultFetch(), defaults);
        Updater& updater = controller.updater();
        EXPECT_FALSE(updater.isAvailable());
        EXPECT_FALSE(updater.canCheckForUpdates());
        EXPECT_EQ(updater.status(), Updater::Status::unavailable);
        EXPECT_TRUE(updater.statusMessage().startsWith(c.saying)) << updater.statusMessage().toStdString();
        // An explicit check must finish quietly and leave the status as it was, even where the
        // feed address itself would work.
        test::await(updater.checkForUpdates());
        EXPECT_EQ(updater.status(), Updater::Status::unavailable);
    }
    // Rows with a working feed address but a bad key or no version made no request either, so the
    // configuration is judged before anything is fetched.
    EXPECT_TRUE(feed.server.requests().isEmpty());
}

TEST(UpdaterConfiguration, ComesFromTheServiceSettings) {
    // Cleared first, so that values from the surrounding shell can't decide the outcome.
    qunsetenv("VANTLE_UPDATE_FEED_URL");
    qunsetenv("VANTLE_UPDATE_PUBLIC_KEY");
    Updater::Configuration configuration = Updater::standardConfiguration();
    EXPECT_TRUE(configuration.feedUrl.isEmpty());
    EXPECT_TRUE(configuration.publicKey.isEmpty());
    // Nothing configured: the program's updater says so and fetches nothing.
    const UpdaterController standard;
    EXPECT_EQ(standard.updater().status(), Updater::Status::unavailable);
    EXPECT_TRUE(standard.updater().statusMessage().startsWith("The update feed is not set (updateFeedUrl in "));

    qputenv("VANTLE_UPDATE_FEED_URL", "https://updates.example.org/feed.json");
    qputenv("VANTLE_UPDATE_PUBLIC_KEY", "a2V5");
    configuration = Updater::standardConfiguration();
    EXPECT_EQ(configuration.feedUrl, "https://updates.example.org/feed.json");
    // The key is taken over as text. This one is too short for Ed25519, which comes to light only
    // when an Updater is built from it.
    EXPECT_EQ(configuration.publicKey, "a2V5");

    // A feed over plain http to another machine could be held back unseen.
    qputenv("VANTLE_UPDATE_FEED_URL", "http://updates.example.org/feed.json");
    // The refused address comes back empty, just like one that was never set, so an updater built
    // from it would be unavailable.
    EXPECT_TRUE(Updater::standardConfiguration().feedUrl.isEmpty());
    // Environment variables belong to the whole process and would otherwise reach tests that run
    // later.
    qunsetenv("VANTLE_UPDATE_FEED_URL");
    qunsetenv("VANTLE_UPDATE_PUBLIC_KEY");
}
