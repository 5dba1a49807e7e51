/*
 * Drives OnboardingState without widgets: the tests make the calls a screen would make, move a
 * hand-driven clock through the delays, and read the results back from the flow, the session, the
 * defaults and the board store. Many tests start from stateAt, which walks a fresh state to a
 * wanted screen. Order matters in such a walk, because a screen's delays count from screenAppeared
 * and delays.advance then runs what has fallen due. Sign-ins, chime loading and registrations
 * finish in real time, so those tests wait with waitUntil. The last test checks the chime loader
 * alone against a player script in a scratch directory.
 */
#include "OnboardingTestSupport.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/Card.h"
#include "ui/components/Theme.h"
#include "support/TestEnvironment.h"
#include "ui/onboarding/OnboardingLaneFooter.h"
#include "ui/onboarding/WelcomeChime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>

using namespace vantle;
using namespace vantle::test;
using Screen = OnboardingFlow::Screen;
using Key = OnboardingState::Key;

namespace {

class OnboardingRules : public OnboardingFixture {
protected:
    // A state moved on to `screen` with its gates opened on the way.
    std::unique_ptr<OnboardingState> stateAt(Screen screen) {
        // The clock stands still up to the shortcuts screen, as Skip needs no open gate. The wait
        // begun on the agent tool screen is therefore still pending when the shortcuts screen
        // appears.
        auto state = makeState();
        state->screenAppeared();
        if (screen == Screen::welcome)
            return state;
        state->getStarted();
        state->screenAppeared();
        if (screen == Screen::claude)
            return state;
        state->skipAgentTools();
        state->screenAppeared();
        if (screen == Screen::shortcuts)
            return state;
        // The walk moves the clock here and nowhere else. The sign-in screen's own delay starts
        // after this, so a state returned at signIn does not have its keys armed yet.
        delays.advance(OnboardingState::kReadinessWaitMs);
        state->continueFromShortcuts();
        state->screenAppeared();
        return state;
    }

    // Returns copies of the cards, so the list stays usable after the store has dropped the
    // originals.
    QList<Card> granolaCards() const {
        QList<Card> found;
        for (const Card& card : store->allCards()) {
            if (card.source == CardSource::granola)
                found.append(card);
        }
        return found;
    }
    // Needs the loaded board from SetUp for the inbox column. The last check expects exactly one
    // Granola card, so a second call on the same store fails. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void addGranolaCard() {
        Card card;
        card.id = QStringLiteral("granola-1");
        card.columnId = store->inboxColumn()->id;
        card.title = QStringLiteral("Follow up with Sam");
        card.source = CardSource::granola;
        card.cardType = CardType::task;
        card.createdAt = 1'700'000'000;
        ASSERT_TRUE(store->addCard(card));
        ASSERT_EQ(granolaCards().size(), 1);
    }
};

} // namespace

TEST_F(OnboardingRules, ScreensLabelsAndFooterSegments) {
    const ThemeColor done = Theme::accentLimeDeep(), now = Theme::accentLime(), later = Theme::wash();
    using S = OnboardingLaneFooter::Segment;
    struct Row {
        Screen screen;
        int number;
        const char* label;
        QList<S> footer;
    };
    // The current screen has the wide segment of 56, the others have 44. Screen 2 of 4, for
    // example, gives one done segment, then the wide one, then two for later.
    const Row rows[] = {
        {Screen::welcome, 1, "01 \u00b7 WELCOME", {{now, 56}, {later, 44}, {later, 44}, {later, 44}}},
        {Screen::claude, 2, "02 \u00b7 CLAUDE", {{done, 44}, {now, 56}, {later, 44}, {later, 44}}},
        {Screen::shortcuts, 3, "03 \u00b7 SHORTCUTS", {{done, 44}, {done, 44}, {now, 56}, {later, 44}}},
        {Screen::signIn, 4, "04 \u00b7 SIGN IN", {{done, 44}, {done, 44}, {done, 44}, {now, 56}}},
    };
    // Must stop the test on a mismatch, since the loop uses the same index for both lists and
    // would read past the shorter one.
    ASSERT_EQ(OnboardingFlow::screens().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(OnboardingFlow::screens()[i], row.screen);
        EXPECT_EQ(OnboardingFlow::number(row.screen), row.number);
        // The rows share one clock. Work still pending from the previous row's state is skipped by
        // advance once the object it was scheduled for is gone.
        auto state = stateAt(row.screen);
        EXPECT_EQ(state->flow().screen(), row.screen);
        EXPECT_EQ(state->currentScreenLabel(), QString::fromUtf8(row.label));
        EXPECT_EQ(OnboardingLaneFooter::segments(row.number, 4, 44, 56), row.footer);
    }
    // With no screens there is nothing to divide into segments, and the answer is an empty list
    // even though the current number is 1.
    EXPECT_TRUE(OnboardingLaneFooter::segments(1, 0, 44, 56).isEmpty());
    // Numbers are padded to two digits and names put in capitals: 1 becomes "01", while 12 stays
    // as it is and "x" becomes "X".
    EXPECT_EQ(OnboardingState::screenLabel(12, "x"), QString::fromUtf8("12 \u00b7 X"));
}

TEST_F(OnboardingRules, ANewFlowStartsAtWelcomeWhateverTheSessionHolds) {
    session->setAccessToken(QStringLiteral("a"));
    session->setRefreshToken(QStringLiteral("r"));
    session->setUserId(QStringLiteral("u"));
    // Even a completed flag does not move the new flow forward or open a gate. Whether onboarding
    // is shown at all is decided outside this state.
    session->setOnboardingCompleted(true);
    auto state = makeState();
    EXPECT_EQ(state->flow().screen(), Screen::welcome);
    EXPECT_FALSE(state->flow().claudeReady());
    EXPECT_FALSE(state->flow().shortcutsReady());
    EXPECT_FALSE(state->flow().errorMessage());
    EXPECT_FALSE(state->flow().didPlayWelcomeChime());
    EXPECT_FALSE(state->isAuthenticating());
    EXPECT_FALSE(state->signInShortcutsArmed());
}

TEST_F(OnboardingRules, ContinueGatesOpenTwoSecondsAfterTheirScreenAppears) {
    auto state = stateAt(Screen::welcome);
    EXPECT_FALSE(state->pressKey(Key::escape)) << "nothing on the welcome screen answers Escape";
    EXPECT_TRUE(state->pressKey(Key::returnKey));
    ASSERT_EQ(state->flow().screen(), Screen::claude);
    state->screenAppeared();

    // Agent tool: closed for two seconds; Return is ignored meanwhile.
    EXPECT_FALSE(state->continueEnabled());
    // Stops one millisecond short of the gate, so that the advance by 1 below shows the exact
    // moment it opens.
    delays.advance(OnboardingState::kReadinessWaitMs - 1);
    EXPECT_FALSE(state->continueEnabled());
    EXPECT_FALSE(state->pressKey(Key::returnKey));
    // The direct call is refused as well as the key, so the rule holds in the state itself and
    // does not rest on a disabled button.
    state->continueFromAgentTools();
    EXPECT_EQ(state->flow().screen(), Screen::claude);
    delays.advance(1);
    EXPECT_TRUE(state->continueEnabled());
    EXPECT_TRUE(state->pressKey(Key::returnKey));
    ASSERT_EQ(state->flow().screen(), Screen::shortcuts);
    state->screenAppeared();

    // Shortcuts: the same gate, and no Escape.
    EXPECT_FALSE(state->continueEnabled());
    EXPECT_FALSE(state->pressKey(Key::escape));
    // Written as a plain number on purpose of the total: 1999 + 1 ties the wait to 2000 ms, so a
    // changed kReadinessWaitMs fails here while the checks that use the constant would still pass.
    delays.advance(1999);
    EXPECT_FALSE(state->pressKey(Key::returnKey));
    EXPECT_EQ(state->flow().screen(), Screen::shortcuts);
    delays.advance(1);
    EXPECT_TRUE(state->pressKey(Key::returnKey));
    EXPECT_EQ(state->flow().screen(), Screen::signIn);
    EXPECT_TRUE(state->flow().claudeReady());
    EXPECT_TRUE(state->flow().shortcutsReady());
}

TEST_F(OnboardingRules, SkipAndEscapeLeaveTheAgentToolScreenWhileContinueIsClosed) {
    for (bool viaKey : {false, true}) {
        SCOPED_TRACE(viaKey ? "Escape" : "Skip");
        auto state = stateAt(Screen::claude);
        ASSERT_FALSE(state->continueEnabled());
        if (viaKey)
            EXPECT_TRUE(state->pressKey(Key::escape));
        else
            state->skipAgentTools();
        EXPECT_EQ(state->flow().screen(), Screen::shortcuts);
        // No way back.
        state->getStarted();
        EXPECT_EQ(state->flow().screen(), Screen::shortcuts);
    }
}

TEST_F(OnboardingRules, SignInKeysAreArmedOnlyAfterAThirdOfASecond) {
    auto state = stateAt(Screen::signIn);
    EXPECT_FALSE(state->signInShortcutsArmed());
    delays.advance(OnboardingState::kSignInArmDelayMs - 1);
    // A key pressed too early is refused outright and not kept for later: after the delay has run
    // out, no sign-in has started from this Return.
    EXPECT_FALSE(state->pressKey(Key::returnKey));
    EXPECT_FALSE(state->pressKey(Key::escape));
    EXPECT_EQ(signIn.calls, 0);
    EXPECT_FALSE(session->onboardingCompleted());

    delays.advance(1);
    EXPECT_TRUE(state->signInShortcutsArmed());
    // Once armed, Escape means skip: onboarding is completed and the sign-in is never called.
    EXPECT_TRUE(state->pressKey(Key::escape));
    EXPECT_TRUE(session->onboardingCompleted());
    EXPECT_EQ(signIn.calls, 0);
}

TEST_F(OnboardingRules, ReturnStartsTheSignInAndASuccessCompletesOnboarding) {
    auto state = stateAt(Screen::signIn);
    delays.advance(OnboardingState::kSignInArmDelayMs);
    // Two signals are expected in all, one when the attempt starts and one when it ends.
    QSignalSpy authenticating(state.get(), &OnboardingState::authenticatingChanged);
    EXPECT_TRUE(state->pressKey(Key::returnKey));
    EXPECT_TRUE(state->isAuthenticating());
    EXPECT_FALSE(state->pressKey(Key::returnKey)) << "the screen is gone while the browser is open";
    // The fake answers after 20 ms of real time, not on the hand-moved clock, so the event loop
    // has to run here.
    ASSERT_TRUE(waitUntil([&] { return session->onboardingCompleted(); }));
    EXPECT_EQ(signIn.calls, 1);
    EXPECT_FALSE(state->isAuthenticating());
    EXPECT_EQ(authenticating.size(), 2);
    EXPECT_EQ(session->accessToken(), "at");
    EXPECT_EQ(session->refreshToken(), "rt");
    EXPECT_EQ(session->userId(), "user-1");
    EXPECT_EQ(session->email(), "ada@example.org");
    // The user id and the completed flag must also reach the defaults, beyond what the session
    // object itself answers.
    EXPECT_EQ(defaults.string("userId"), "user-1");
    EXPECT_EQ(defaults.boolValue("onboardingCompleted"), true);
    EXPECT_EQ(state->flow().screen(), Screen::signIn) << "no screen follows";
}

// Escape is the wait's Cancel: the sign-in screen is back at once, without
// an error line, and the answer the browser still brings is dropped.
TEST_F(OnboardingRules, EscapeCancelsTheSignInAndItsLateAnswerIsDropped) {
    auto state = stateAt(Screen::signIn);
    delays.advance(OnboardingState::kSignInArmDelayMs);
    ASSERT_TRUE(state->pressKey(Key::returnKey));
    ASSERT_TRUE(state->isAuthenticating());
    EXPECT_FALSE(state->pressKey(Key::returnKey));
    EXPECT_TRUE(state->pressKey(Key::escape));
    EXPECT_FALSE(state->isAuthenticating());
    EXPECT_EQ(state->flow().screen(), Screen::signIn);
    // The answer comes: a success, which nobody waits for any more.
    ASSERT_TRUE(waitUntil([&] { return signIn.running == 0; }));
    // The running count drops as the fake's own body ends. One more pass of the event loop lets
    // whatever is queued behind the answer run before the session is checked for traces of it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->accessToken());
    EXPECT_FALSE(session->userId());
    EXPECT_FALSE(session->onboardingCompleted());
    EXPECT_FALSE(state->flow().errorMessage());
    EXPECT_FALSE(state->isAuthenticating());
    // A new attempt runs to its end as usual.
    ASSERT_TRUE(state->pressKey(Key::returnKey));
    // The clock was not moved before this second Return. screenAppeared has not been called again,
    // so the keys are still armed from the first attempt.
    ASSERT_TRUE(waitUntil([&] { return session->onboardingCompleted(); }));
    EXPECT_EQ(session->userId(), "user-1");
    EXPECT_EQ(signIn.calls, 2);
}

TEST_F(OnboardingRules, FailedSignInsShowTheirLineAndStoreNothing) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::optional<QString> line;
    };
    // An AuthError is shown with its own text, such as "Network error: " followed by "Host not
    // found". An exception of another type gives the fixed kConnectionFailed line, and its "boom"
    // stays hidden. The order counts, because the cancelled case needs a line left over from the
    // one before it.
    const Case cases[] = {
        {"network", [] { throw AuthService::AuthError::networkError("Host not found"); },
         QStringLiteral("Network error: Host not found")},
        {"bad callback", [] { throw AuthService::AuthError::callbackInvalid(); },
         QStringLiteral("Invalid response from sign in")},
        {"refresh", [] { throw AuthService::AuthError::refreshFailed("expired"); },
         QStringLiteral("Session refresh failed: expired")},
        {"other", [] { throw std::runtime_error("boom"); },
         QString::fromUtf8(OnboardingState::kConnectionFailed)},
        // A cancel is silent and clears the line the previous case left.
        {"cancelled", [] { throw AuthService::AuthError::cancelled(); }, std::nullopt},
    };
    auto state = stateAt(Screen::signIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake calls this after its wait, inside its coroutine, so the exception reaches the
        // state through the awaited task, well after startSignIn has returned.
        signIn.fail = c.fail;
        state->startSignIn();
        ASSERT_TRUE(state->isAuthenticating());
        ASSERT_TRUE(waitUntil([&] { return !state->isAuthenticating(); }));
        EXPECT_EQ(state->flow().errorMessage(), c.line);
        EXPECT_FALSE(session->accessToken());
        EXPECT_FALSE(session->userId());
        EXPECT_FALSE(session->onboardingCompleted());
    }
    // Skipping afterwards completes without an account.
    state->skipSignIn();
    // Completing onboarding and being signed in are separate facts: a skip sets the first and
    // leaves the second false.
    EXPECT_TRUE(session->onboardingCompleted());
    EXPECT_FALSE(session->isSignedIn());
}

TEST_F(OnboardingRules, SigningInAsAnotherUserDropsThePreviousAccountsData) {
    struct Case {
        const char* name;
        std::optional<QString> storedUser;
        bool cleared;
    };
    const Case cases[] = {
        {"another user", QStringLiteral("user-0"), true},
        {"the same user", QStringLiteral("user-1"), false},
        {"no stored user", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to give each case a new store and session. The keychain, the defaults and
        // the fake sign-in are fixture members and carry over between cases, which is why the flag
        // and user id are set again below and the calls are compared with a count taken
        // beforehand.
        SetUp();
        session->setOnboardingCompleted(false);
        session->setUserId(c.storedUser);
        session->setApiToken(QStringLiteral("api-of-previous"));
        session->setDisplayName(QStringLiteral("Previous Name"));
        addGranolaCard();

        auto state = stateAt(Screen::signIn);
        ASSERT_EQ(state->flow().screen(), Screen::signIn);
        ASSERT_FALSE(session->onboardingCompleted());
        const int before = signIn.calls;
        state->startSignIn();
        ASSERT_EQ(signIn.calls, before + 1);
        ASSERT_TRUE(waitUntil([&] { return session->onboardingCompleted(); }));
        EXPECT_EQ(session->userId(), "user-1");
        EXPECT_EQ(session->accessToken(), "at");
        if (c.cleared) {
            EXPECT_TRUE(granolaCards().isEmpty());
            EXPECT_FALSE(session->apiToken());
            EXPECT_FALSE(session->displayName());
            EXPECT_FALSE(defaults.string("userDisplayName"));
        } else {
            EXPECT_EQ(granolaCards().size(), 1);
            EXPECT_EQ(session->apiToken(), "api-of-previous");
            EXPECT_EQ(session->displayName(), "Previous Name");
        }
        // Keychain writes finish later than the setters return, so they must settle before the
        // fake keychain is read.
        await(session->keychainSettled());
        // An entry that exists but is empty counts as cleared. For "another user" the left side
        // must be false, for the other two cases true.
        EXPECT_EQ(keychain.has("vantle", UserSession::accountName(UserSession::KeychainAccount::apiToken)) &&
                      !keychain.value("vantle", UserSession::accountName(UserSession::KeychainAccount::apiToken)).isEmpty(),
                  !c.cleared);
    }
}

TEST_F(OnboardingRules, TheChimeSoundsOnceWhileTheWelcomeScreenIsUp) {
    // Shared and atomic, because the loader and the chime hold copies of the pointer and may use
    // it away from the test's own thread.
    auto played = std::make_shared<std::atomic<int>>(0);
    const auto chimeOf = [played] { return OnboardingFlow::Chime([played] { ++*played; }); };
    {
        SCOPED_TRACE("loaded before the welcome screen");
        OnboardingServices s = services();
        s.chimeLoader = chimeOf;
        OnboardingState state(*session, *store, s);
        // Waits for the chime before the screen appears, so the single play below comes from
        // screenAppeared and the second appearance is shown to add none.
        ASSERT_TRUE(waitUntil([&] { return bool(state.flow().welcomeChime()); }));
        state.screenAppeared();
        state.screenAppeared();
        EXPECT_EQ(*played, 1);
        EXPECT_TRUE(state.flow().didPlayWelcomeChime());
    }
    {
        SCOPED_TRACE("reduce motion");
        *played = 0;
        reduceMotion = true;
        OnboardingServices s = services();
        s.chimeLoader = chimeOf;
        OnboardingState state(*session, *store, s);
        // Waiting first proves the chime was there to play, so the silence that follows is due to
        // reduced motion alone.
        ASSERT_TRUE(waitUntil([&] { return bool(state.flow().welcomeChime()); }));
        state.screenAppeared();
        EXPECT_EQ(*played, 0);
        EXPECT_FALSE(state.flow().didPlayWelcomeChime());
        reduceMotion = false;
    }
    // The window is shown in the same turn as the flow is made, so the
    // welcome screen nearly always appears before the sound is found.
    struct Case {
        const char* name;
        bool leaveBeforeLoad;
        int expected;
    };
    for (const Case& c : {Case{"loaded while the welcome screen is up", false, 1},
                          Case{"loaded after the flow moved on", true, 0}}) {
        SCOPED_TRACE(c.name);
        *played = 0;
        // Holds the loader back until the test releases it, which fixes the order of "screen
        // appears" and "sound loaded". The test can go on meanwhile only because the loader runs
        // on another thread.
        auto gate = std::make_shared<QSemaphore>();
        OnboardingServices s = services();
        s.chimeLoader = [gate, chimeOf] {
            gate->acquire();
            return chimeOf();
        };
        OnboardingState state(*session, *store, s);
        QSignalSpy loaded(&state.flow(), &OnboardingFlow::welcomeChimeLoaded);
        state.screenAppeared();
        // The flag is set when the screen appears, although no sound has been found yet and the
        // count is still 0.
        EXPECT_TRUE(state.flow().didPlayWelcomeChime());
        EXPECT_EQ(*played, 0);
        if (c.leaveBeforeLoad) {
            state.getStarted();
            state.screenAppeared();
        }
        gate->release();
        ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
        // Appearing once more after the load must not add a play: the count stays 1 if the welcome
        // screen was up at the load, and 0 if the flow had moved on.
        state.screenAppeared();
        EXPECT_EQ(*played, c.expected);
    }
}

TEST_F(OnboardingRules, AReadyToolOpensContinueAndRegistersTheServerOncePerReport) {
    auto state = stateAt(Screen::claude);
    state->toolReadinessChanged(false);
    EXPECT_FALSE(state->flow().claudeReady());
    state->toolReadinessChanged(true);
    EXPECT_TRUE(state->flow().claudeReady()) << "at once, before the two seconds";
    // Gives the event loop time, so that a registration started with a delay would still be
    // counted.
    test::spin(20);
    EXPECT_EQ(registrations, 0) << "the store has no server";
    state->toolReadinessChanged(false);
    EXPECT_TRUE(state->flow().claudeReady()) << "never back to false";

    // With a running server, each report starts one registration.
    QTcpServer probe;
    // Listening without a port number makes the system pick a free one. The probe is closed again
    // so that the server can bind that port.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    BoardStoreServices withServer;
    withServer.findClaudeExecutable = [] { return std::nullopt; };
    withServer.granolaTokenStored = [] { return false; };
    withServer.makeMCPServer = [port](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port,
                                                QStringLiteral("token-1"));
    };
    store = std::make_unique<BoardStore>(true, withServer);
    store->startMCPServer();
    ASSERT_TRUE(store->mcpServer());
    QString seenToken;
    OnboardingServices s = services();
    s.registerServer = [&](LocalMCPServer& server) {
        ++registrations;
        seenToken = server.authToken();
    };
    // This state never leaves the welcome screen, so readiness reports register the server
    // whatever screen is showing. Two equal reports give two registrations, with no merging.
    OnboardingState serving(*session, *store, s);
    serving.toolReadinessChanged(true);
    serving.toolReadinessChanged(true);
    ASSERT_TRUE(waitUntil([&] { return registrations == 2; }));
    EXPECT_EQ(seenToken, "token-1");
}

TEST_F(OnboardingRules, TheDetailSheetOpensClosesAndRefreshes) {
    auto state = stateAt(Screen::claude);
    // The state installs nothing itself. It emits this signal on dismissal, and the owner of the
    // installer has to act on it.
    QSignalSpy cancels(state.get(), &OnboardingState::cancelAdapterInstall);
    state->openHarnessDetail(HarnessDefinition::codex());
    EXPECT_EQ(state->harnessDetail(), HarnessDefinition::codex());
    state->harnessStatusChanged();
    state->harnessStatusChanged();
    EXPECT_EQ(state->harnessRefresh(), 2);
    state->harnessDetailDismissed();
    EXPECT_FALSE(state->harnessDetail());
    EXPECT_EQ(cancels.size(), 1) << "closing the sheet stops a running install";
}

TEST(WelcomeChimeSound, PlaysTheBundledSoundWithTheFirstPlayerFound) {
    WelcomeChime::registerResources();
    QTemporaryDir scratch(sandboxRoot() + "/chime-XXXXXX");
    ASSERT_TRUE(scratch.isValid());
    const QString bin = scratch.path() + "/bin";
    const QString record = scratch.path() + "/played.txt";
    const QByteArray savedPath = qgetenv("PATH");
    // The directory does not exist yet, so the search finds no player and load returns an empty
    // function.
    qputenv("PATH", bin.toUtf8());
    EXPECT_FALSE(WelcomeChime::load()) << "no player, no chime";

    // A stand-in player that notes what it was asked to play.
    QDir().mkpath(bin);
    QFile player(bin + "/paplay");
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.write("#!/bin/sh\necho \"$@\" > '" + record.toUtf8() + "'\n");
    player.close();
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const std::function<void()> chime = WelcomeChime::load();
    qputenv("PATH", savedPath);
    ASSERT_TRUE(chime);
    chime();
    // The shell creates the file before echo writes to it, so its existence alone would let the
    // test read too early.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record) && QFileInfo(record).size() > 0; }));
    QFile played(record);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    // The script notes its arguments followed by a newline. After trimming, the sound's path must
    // be all there is.
    EXPECT_EQ(QString::fromUtf8(played.readAll()).trimmed(), WelcomeChime::soundPath());
    QFile sound(WelcomeChime::soundPath());
    QFile bundled(WelcomeChime::kResource);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    // An outside player cannot read a Qt resource, so load puts a copy on disk, which must match
    // the bundled bytes exactly.
    const QByteArray bytes = sound.readAll();
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_EQ(bytes, bundled.readAll());
    sound.close();
    QFile::remove(WelcomeChime::soundPath());
}
