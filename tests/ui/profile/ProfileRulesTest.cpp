// The profile screens' rules without widgets: the user card's texts, the
// overview's statuses, subtitles, routes and sign-out, the navigation's
// sign-in, the data and sync states, the updates texts, the about window's
// click counter and the capture shortcut's settings.
#include "ProfileFixture.h"

#include "support/LocalServerSupport.h"
#include "ui/effects/SpinMotion.h"
#include "ui/profile/AboutModel.h"
#include "ui/profile/AppBundleInfo.h"
#include "ui/profile/DataSyncModel.h"
#include "ui/profile/ProfileNavigationModel.h"
#include "ui/profile/ProfileOverviewModel.h"
#include "ui/profile/SyncStatusObserver.h"
#include "ui/profile/UpdatesSettingsModel.h"

#include <QTcpServer>

#include <cmath>

using namespace vantle;
using namespace vantle::test;

namespace {

// Fixed zone and locale, so that the expected date texts do not depend on the machine running the
// tests.
const QTimeZone kUtc = QTimeZone::utc();
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// 2026-03-05 14:07:00 UTC.
constexpr double kMarch5 = 1772719620;

// Adds an overview model whose callbacks only write to a list, so a test can check which way a row
// leads, and in what order, without opening a window.
class ProfileRules : public ProfileFixture {
protected:
    // Takes the remote sign-out as a parameter because only the sign-out test needs one; the other
    // tests leave it empty. The callbacks hold this fixture, so the model must not outlive it.
    std::unique_ptr<ProfileOverviewModel> overview(ProfileOverviewModel::RemoteSignOut remote = {}) {
        ProfileOverviewModel::Callbacks callbacks;
        callbacks.onNavigate = [this](ProfileRoute route) { calls << "navigate:" + profile_route::rawValue(route); };
        callbacks.onSignIn = [this] { calls << "signIn"; };
        callbacks.openBoard = [this] { calls << "openBoard"; };
        callbacks.openAbout = [this] { calls << "openAbout"; };
        return std::make_unique<ProfileOverviewModel>(*store, *session, updater->updater(), *shortcuts, defaults,
                                                      std::move(remote), std::move(callbacks));
    }
    QStringList calls;
};

} // namespace

TEST(UserCardText, InitialAndNameFallBackOnAbsentValuesOnly) {
    struct Case {
        std::optional<QString> displayName, email;
        QString initial, name;
    };
    // An absent value and an empty one are different cases here: std::nullopt falls through from
    // name to e-mail to "User", while "" stops the search and gives an empty initial. The initial
    // is the first character as a reader sees it, in upper case, which may take several code
    // units: e with a combining accent stays together, and so does the emoji's surrogate pair.
    const QList<Case> cases{
        {"ada lovelace", "ada@example.com", "A", "ada lovelace"},
        {std::nullopt, "bob@example.com", "B", "bob@example.com"},
        {std::nullopt, std::nullopt, "U", "User"},
        // An empty name is shown as it is, never replaced by the e-mail.
        {"", "eve@example.com", "", ""},
        {"\u00e9lise", std::nullopt, "\u00c9", "\u00e9lise"},
        // A letter with a combining accent is one character.
        {"e\u0301mile", std::nullopt, "E\u0301", "e\u0301mile"},
        {"\U0001F44D team", std::nullopt, "\U0001F44D", "\U0001F44D team"},
        {"stra\u00dfe", std::nullopt, "S", "stra\u00dfe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileOverviewModel::avatarInitial(c.displayName, c.email), c.initial)
            << c.displayName.value_or("<none>").toStdString();
        EXPECT_EQ(ProfileOverviewModel::nameLine(c.displayName, c.email), c.name);
    }
}

TEST_F(ProfileRules, EmailLineFollowsTheEmailAlone) {
    // Made before the sign-in on purpose: the lines below must come from the session at the time
    // of the call, not from a copy taken in the constructor.
    auto model = overview();
    signIn(std::nullopt, QStringLiteral("bob@example.com"));
    EXPECT_EQ(model->nameLine(), "bob@example.com");
    EXPECT_EQ(model->emailLine(), "bob@example.com");
    session->setEmail(std::nullopt);
    EXPECT_EQ(model->emailLine(), std::nullopt);
    EXPECT_EQ(model->nameLine(), "User");
    EXPECT_EQ(model->avatarInitial(), "U");
}

TEST_F(ProfileRules, GranolaStatusAndRowFollowTheSession) {
    auto model = overview();
    EXPECT_EQ(model->granolaStatus(), (ProfileOverviewModel::Status{"Sign in to enable", ProfileOverviewModel::Tone::secondary}));
    // Signed out, the row asks for a sign-in and does not navigate, so "navigate:granola" must be
    // missing from the list.
    model->openGranola();
    EXPECT_EQ(calls, QStringList{"signIn"});

    signIn();
    // Drops the "signIn" entry, so that the next comparison sees only what the signed-in click
    // did.
    calls.clear();
    EXPECT_EQ(model->granolaStatus(), (ProfileOverviewModel::Status{"Needs setup", ProfileOverviewModel::Tone::secondary}));
    model->openGranola();
    EXPECT_EQ(calls, QStringList{"navigate:granola"});

    granolaTokenStored = true;
    // The store learns of the stored token through its services, so the status is read only after
    // this refresh has finished.
    await(store->refreshIntegrations());
    EXPECT_EQ(model->granolaStatus(), (ProfileOverviewModel::Status{"Connected", ProfileOverviewModel::Tone::success}));

    // Signed out again, whatever the store still knows: sign in first.
    session->clearSession();
    EXPECT_EQ(model->granolaStatus().text, "Sign in to enable");
}

TEST_F(ProfileRules, AIToolsRowReadsTheServerAndAlwaysLeadsToClaudeCode) {
    auto model = overview();
    EXPECT_EQ(model->aiToolsStatus(), (ProfileOverviewModel::Status{"Not running", ProfileOverviewModel::Tone::secondary}));
    // Called once signed out and once signed in. Unlike the Granola row, this one must not turn
    // into a sign-in request, so the same route is expected twice.
    model->openAIToolsSetup();
    signIn();
    model->openAIToolsSetup();
    EXPECT_EQ(calls, (QStringList{"navigate:claudeCode", "navigate:claudeCode"}));

    const quint16 port = test::freeLoopbackPort();
    // Port 0 means that no free port was found; the test stops here because the server could not
    // be reached at a known port.
    ASSERT_NE(port, 0);
    // The fixture's store is given no server factory, so a second store with serving services is
    // needed to see the "Connected" state.
    BoardStore serving(true, test::servicesServingOn(port));
    serving.startMCPServer();
    ASSERT_TRUE(serving.mcpServer());
    // No callbacks and no remote sign-out: this model is only asked for a status, and its rows
    // must not be opened.
    ProfileOverviewModel running(serving, *session, updater->updater(), *shortcuts, defaults, {}, {});
    EXPECT_EQ(running.aiToolsStatus(), (ProfileOverviewModel::Status{"Connected", ProfileOverviewModel::Tone::success}));
}

// The Appearance row tells the theme chosen in the settings and the scheme
// the program draws in, which under "System" is the desktop's.
TEST_F(ProfileRules, AppearanceRowTellsTheChosenThemeAndTheSchemeInUse) {
    using Pref = AppearancePreference;
    // The preference decides only whether the text speaks of the desktop. The word, the badge and
    // the spoken text otherwise follow the scheme in use, so a stored dark choice drawn in light
    // reads "Light", "LIGHT" and "Appearance: light".
    const struct {
        Pref preference;
        ColorScheme inUse;
        const char* subtitle;
        const char* badge;
        const char* spoken;
    } cases[] = {
        {Pref::dark, ColorScheme::dark, "Dark \u2014 change it in Settings", "DARK", "Appearance: dark"},
        {Pref::light, ColorScheme::light, "Light \u2014 change it in Settings", "LIGHT", "Appearance: light"},
        // Light forced at launch over a stored dark choice.
        {Pref::dark, ColorScheme::light, "Light \u2014 change it in Settings", "LIGHT", "Appearance: light"},
        {Pref::system, ColorScheme::light, "System \u2014 follows the desktop", "LIGHT",
         "Appearance: light, following the desktop"},
        {Pref::system, ColorScheme::dark, "System \u2014 follows the desktop", "DARK",
         "Appearance: dark, following the desktop"},
    };
    for (const auto& c : cases) {
        const auto row = ProfileOverviewModel::appearanceRow(c.preference, c.inUse);
        EXPECT_EQ(row, (ProfileOverviewModel::AppearanceRow{QString::fromUtf8(c.subtitle), c.badge, c.spoken}))
            << c.subtitle;
    }
    // Read from the stored choice and the scheme of the moment.
    auto model = overview();
    // Written straight into the settings, which leaves the scheme being drawn as it is. The
    // expected badge is therefore worked out from the current scheme instead of being fixed.
    defaults.setString(QString::fromLatin1(appearance::kPreferenceKey), QStringLiteral("system"));
    EXPECT_EQ(model->appearanceRow().subtitle, QString::fromUtf8("System \u2014 follows the desktop"));
    EXPECT_EQ(model->appearanceRow().badge, Appearance::shared().scheme() == ColorScheme::dark ? "DARK" : "LIGHT");
    // The stored choice is now light, but if the program still draws in dark the row must say
    // "Dark". This is the forced-scheme case of the table, reached through the model.
    defaults.setString(QString::fromLatin1(appearance::kPreferenceKey), QStringLiteral("light"));
    EXPECT_EQ(model->appearanceRow().subtitle, Appearance::shared().scheme() == ColorScheme::dark
                                                   ? QString::fromUtf8("Dark \u2014 change it in Settings")
                                                   : QString::fromUtf8("Light \u2014 change it in Settings"));
}

TEST_F(ProfileRules, CaptureSubtitleShowsWhatTheShortcutHolds) {
    auto model = overview();
    // Nothing has been recorded yet, so this is the default shortcut, Ctrl+Alt+S.
    EXPECT_EQ(model->captureSubtitle(), "Ctrl+Alt+S \u2014 opens snippet capture from any app");
    shortcuts->setKeys(ShortcutName::captureSnippet(), QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K));
    EXPECT_EQ(model->captureSubtitle(), "Ctrl+Shift+K \u2014 opens snippet capture from any app");
    // std::nullopt clears the shortcut, which is not the same as going back to the default: the
    // row must say that none is set, not show Ctrl+Alt+S again.
    shortcuts->setKeys(ShortcutName::captureSnippet(), std::nullopt);
    EXPECT_EQ(model->captureSubtitle(), "No shortcut set");
    // These three rows work without a sign-in. The first two go through onNavigate with a route,
    // the last has a callback of its own because About is a window and not a screen.
    model->openCapture();
    model->openUpdates();
    model->openAboutWindow();
    EXPECT_EQ(calls, (QStringList{"navigate:capture", "navigate:updates", "openAbout"}));
}

TEST(ProfileSubtitles, UpdatesAndAbout) {
    struct Case {
        bool automatic;
        std::optional<double> lastCheck;
        QString subtitle;
    };
    // The wording for manual checks depends on the date too: "Manual checks only" without one, but
    // a plain "Manual" in front of the last check.
    for (const Case& c : QList<Case>{
             {true, std::nullopt, "Auto-check on"},
             {false, std::nullopt, "Manual checks only"},
             {true, kMarch5, "Auto-check on \u2014 last checked Mar 5, 2026, 2:07\u202fPM"},
             {false, kMarch5, "Manual \u2014 last checked Mar 5, 2026, 2:07\u202fPM"},
         }) {
        // The locale and the zone are passed in, so 14:07 UTC must come out as 2:07 PM wherever
        // the test runs.
        QString got = ProfileOverviewModel::updatesSubtitle(c.automatic, c.lastCheck, kEnglish, kUtc);
        // Locales differ in the space before AM/PM; the words are what matters.
        got.replace(u' ', u'\u202f');
        QString want = c.subtitle;
        want.replace(u' ', u'\u202f');
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(ProfileOverviewModel::aboutSubtitle(QVariantMap{{AppBundleInfo::kShortVersionKey, "1.4.2"}}),
              "Version 1.4.2");
    // No bundle information, information without a version, and a version stored as the number
    // 142. The number is not turned into text: only a string counts as a version.
    for (const std::optional<QVariantMap>& info :
         {std::optional<QVariantMap>(), std::optional(QVariantMap{}),
          std::optional(QVariantMap{{AppBundleInfo::kShortVersionKey, 142}})})
        EXPECT_EQ(ProfileOverviewModel::aboutSubtitle(info), "Credits and acknowledgements");

    EXPECT_EQ(UpdatesSettingsModel::lastCheckText(std::nullopt), "Never checked");
    // Compares only the start, up to the minutes, which leaves out the space before PM that
    // differs between locales.
    EXPECT_TRUE(UpdatesSettingsModel::lastCheckText(kMarch5, kEnglish, kUtc)
                    .startsWith("Last checked Mar 5, 2026, 2:07"));
    // The user's locale and time zone word the date.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QTimeZone berlin("Europe/Berlin");
    // Berlin is one hour ahead of UTC in early March, before summer time begins, so 14:07 becomes
    // 15:07. The words around the date stay English; only the date takes the German form.
    EXPECT_EQ(UpdatesSettingsModel::lastCheckText(kMarch5, german, berlin), "Last checked 05.03.2026, 15:07");
    EXPECT_EQ(ProfileOverviewModel::updatesSubtitle(false, kMarch5, german, berlin),
              "Manual \u2014 last checked 05.03.2026, 15:07");
    EXPECT_EQ(UpdatesSettingsModel::versionLine(QVariantMap{{AppBundleInfo::kShortVersionKey, "0.1.0"}}),
              "You're on vantle 0.1.0.");
    // With no usable version the line is absent altogether, where the About row above has a text
    // to fall back on.
    EXPECT_EQ(UpdatesSettingsModel::versionLine(QVariantMap{{AppBundleInfo::kShortVersionKey, 1}}), std::nullopt);
    EXPECT_EQ(UpdatesSettingsModel::versionLine(std::nullopt), std::nullopt);
}

TEST_F(ProfileRules, SignOutIsConfirmedThenClearsLocallyBeforeTheNetwork) {
    QStringList log;
    RecordingEngine engine(log, *session);
    // The store gets a bare pointer to a local object, so it has to be taken out again before this
    // test returns.
    store->setSyncEngine(&engine);
    bool remoteDone = false;
    // A slow network: the remote request takes a while to answer.
    auto model = overview([&](QString token) -> QCoro::Task<void> {
        // Writes down the token it was handed next to what the session holds at that moment.
        // Together they show that the token was read before the session was cleared and then
        // carried along. The part called keychain is the session's own answer for its access
        // token.
        log << QStringLiteral("remote %1 signedIn=%2 keychain=%3")
                   .arg(token)
                   .arg(session->isSignedIn())
                   .arg(session->accessToken().has_value());
        QTimer timer;
        timer.start(100);
        // The coroutine is suspended here for 100 ms. What comes before it has already run when
        // the caller gets control back, so the log line is there while remoteDone is still false.
        co_await timer;
        remoteDone = true;
    });
    signIn();
    // Setting a token does not mean that it is in the keychain yet. Without this wait the check
    // below could run before the write.
    await(session->keychainSettled());
    ASSERT_TRUE(keychain.has(QStringLiteral("vantle"), UserSession::accountName(UserSession::KeychainAccount::accessToken)));

    model->requestSignOut();
    // The question is put through the store's confirm request, so the model's own flag stays
    // false.
    EXPECT_FALSE(model->showSignOutConfirm());
    ASSERT_TRUE(store->confirmRequest());
    // A copy, because the request in the store is removed below while its id is still needed for
    // comparison.
    const ConfirmRequest first = *store->confirmRequest();
    EXPECT_EQ(first.title, "Sign out of vantle?");
    EXPECT_EQ(first.message, "Your local board stays on this computer. Sync will stop until you sign back in.");
    EXPECT_EQ(first.confirmLabel, "Sign out");
    EXPECT_TRUE(first.isDestructive);

    // Cancel: nothing happens; a later click asks again with a new request.
    store->setConfirmRequest(std::nullopt);
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(log.isEmpty());
    model->requestSignOut();
    ASSERT_TRUE(store->confirmRequest());
    // A repeated click must not bring back the cancelled request: its id tells the two questions
    // apart.
    EXPECT_NE(store->confirmRequest()->id, first.id);

    // Confirm as the overlay does: clear the request, then run its action.
    const ConfirmRequest request = *store->confirmRequest();
    store->setConfirmRequest(std::nullopt);
    request.action();
    // While the network is still busy the tokens are already gone.
    EXPECT_FALSE(session->isSignedIn());
    // Shows that the action did not wait for the network. If this were true, the checks around it
    // would say nothing about the order of the steps.
    EXPECT_FALSE(remoteDone);
    // The order that sign-out keeps: clear the session, stop the engine, then send the remote
    // request. Both entries therefore show signedIn=0, and the second still carries access-1.
    EXPECT_EQ(log, (QStringList{"stop signedIn=0", "remote access-1 signedIn=0 keychain=0"}));
    // Removal from the keychain is finished later as well, so both accounts are looked up only
    // after it has settled.
    await(session->keychainSettled());
    for (auto account : {UserSession::KeychainAccount::accessToken, UserSession::KeychainAccount::refreshToken})
        EXPECT_FALSE(keychain.has(QStringLiteral("vantle"), UserSession::accountName(account)));
    EXPECT_FALSE(session->syncEnabled());
    // Also keeps the local variables alive until the suspended request is done, since it still
    // writes to remoteDone.
    EXPECT_TRUE(waitUntil([&] { return remoteDone; }));
    store->setSyncEngine(nullptr);
}

TEST_F(ProfileRules, SignOutWithoutTokenOrEngineSkipsThoseSteps) {
    QStringList log;
    RecordingEngine engine(log, *session);
    store->setSyncEngine(&engine);
    auto remote = [&](QString token) -> QCoro::Task<void> {
        log << "remote " + token;
        co_return;
    };
    // The session was cleared meanwhile: no request, the engine still stops.
    await(ProfileOverviewModel::signOut(session.get(), store.get(), remote));
    EXPECT_EQ(log, QStringList{"stop signedIn=0"});

    // No engine: the remote request still goes out.
    store->setSyncEngine(nullptr);
    log.clear();
    signIn();
    await(ProfileOverviewModel::signOut(session.get(), store.get(), remote));
    EXPECT_EQ(log, QStringList{"remote access-1"});
    EXPECT_FALSE(session->isSignedIn());
}

TEST(ProfileRoutes, RawValuesAreExact) {
    // Goes through the routes there and back, so a route whose text is written one way and read
    // another is caught without listing the texts here.
    for (ProfileRoute route : {ProfileRoute::overview, ProfileRoute::claudeChat, ProfileRoute::claudeCode,
                               ProfileRoute::granola, ProfileRoute::dataSync, ProfileRoute::capture,
                               ProfileRoute::updates})
        EXPECT_EQ(profile_route::fromRawValue(profile_route::rawValue(route)), route);
    EXPECT_EQ(profile_route::rawValue(ProfileRoute::dataSync), "dataSync");
    // The match is exact: other capitals, a leading space and an empty text give no route instead
    // of falling back to the overview.
    for (const char* text : {"DataSync", "", "datasync", " dataSync"})
        EXPECT_EQ(profile_route::fromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST_F(ProfileRules, SignInStoresTheAccountOrReportsOneFailure) {
    using Result = AuthService::CallbackResult;
    // storedUser is the user id held before the attempt and userAfter the one expected after it. A
    // missing toast means that no message may appear, and clearsGranola covers the other personal
    // values dropped with it.
    struct Case {
        const char* name;
        std::function<QCoro::Task<Result>()> signIn;
        std::optional<QString> storedUser;
        std::optional<QString> toast;
        bool clearsGranola;
        std::optional<QString> userAfter;
    };
    auto succeed = [](QString user) {
        return [user]() -> QCoro::Task<Result> { co_return Result{"a-new", "r-new", user, "new@example.com"}; };
    };
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // error then travels inside the task and comes out where it is awaited; without it the error
    // would leave the call itself.
    auto fail = [](auto error) {
        return [error]() -> QCoro::Task<Result> {
            throw error;
            co_return Result{};
        };
    };
    // Only a known user replaced by a different one clears the old values: user-1 followed by
    // user-2 does, while a first sign-in has nobody to replace. Cancelling is the user's own
    // choice and stays silent. A network error shows its own text, and other errors get one
    // general sentence.
    const QList<Case> cases{
        {"first sign-in", succeed("user-2"), std::nullopt, std::nullopt, false, "user-2"},
        {"same user", succeed("user-1"), "user-1", std::nullopt, false, "user-1"},
        {"another user", succeed("user-2"), "user-1", std::nullopt, true, "user-2"},
        {"cancelled", fail(AuthService::AuthError::cancelled()), "user-1", std::nullopt, false, "user-1"},
        {"network", fail(AuthService::AuthError::networkError("offline")), std::nullopt,
         "Sign-in failed: Network error: offline", false, std::nullopt},
        {"other", fail(std::runtime_error("boom")), std::nullopt,
         "Sign-in failed. Check your internet and try again.", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one session and one store, so what an earlier case left behind is
        // overwritten before the next attempt.
        session->setUserId(c.storedUser);
        session->setApiToken(QStringLiteral("api-before"));
        session->setDisplayName(QStringLiteral("Previous Name"));
        // A marker: if "before" is still there afterwards, the sign-in showed no toast.
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);
        // Uses the standard settings and not the fixture's own, because that is where the check
        // below looks for the removed name.
        Defaults::standard().setString(ProfileNavigationModel::kGranolaDisplayNameKey, QStringLiteral("Ada"));
        ProfileNavigationModel navigation(*store, *session, ProfileRoute::granola, c.signIn);
        QList<bool> waiting;
        QObject::connect(&navigation, &ProfileNavigationModel::isSigningInChanged,
                         [&](bool on) { waiting << on; });
        await(navigation.signIn());
        // The waiting state must end after a failure too, or the screen would stay busy. It is
        // switched on once and off once in the six cases.
        EXPECT_EQ(waiting, (QList<bool>{true, false}));
        // Signing in does not move the user: whoever came from the Granola screen is still there,
        // whatever the outcome.
        EXPECT_EQ(navigation.route(), ProfileRoute::granola);
        EXPECT_EQ(store->toast()->message, c.toast.value_or(QStringLiteral("before")));
        EXPECT_EQ(session->userId(), c.userAfter);
        EXPECT_EQ(!Defaults::standard().contains(ProfileNavigationModel::kGranolaDisplayNameKey), c.clearsGranola);
        // Another user's sign-in drops the previous user's name and API token.
        EXPECT_EQ(!session->apiToken().has_value(), c.clearsGranola);
        EXPECT_EQ(!session->displayName().has_value(), c.clearsGranola);
        // Holds for the first sign-in and for another user. In the failed cases the user is
        // unchanged or absent, so there are no new tokens to look for.
        if (c.userAfter && c.userAfter != c.storedUser) {
            EXPECT_EQ(session->accessToken(), "a-new");
            EXPECT_EQ(session->email(), "new@example.com");
        }
    }
}

TEST_F(ProfileRules, NavigationBackAlwaysLeadsToTheOverview) {
    ProfileNavigationModel navigation(*store, *session, ProfileRoute::overview, {});
    EXPECT_FALSE(navigation.showsBack());
    // Two screens are visited in a row so that back has a choice: it must skip claudeChat and go
    // straight to the overview, as no trail of visited screens is kept.
    navigation.setRoute(ProfileRoute::claudeChat);
    navigation.setRoute(ProfileRoute::dataSync);
    EXPECT_TRUE(navigation.showsBack());
    navigation.back();
    EXPECT_EQ(navigation.route(), ProfileRoute::overview);
    // A name never stored reads as an empty text, not as an absent value.
    EXPECT_EQ(ProfileNavigationModel::granolaDisplayName(defaults), "");
    defaults.setString("granolaDisplayName", "Ada L.");
    EXPECT_EQ(ProfileNavigationModel::granolaDisplayName(defaults), "Ada L.");
}

TEST_F(ProfileRules, DataSyncStateTable) {
    using Mode = DataSyncModel::SyncMode;
    using Dot = DataSyncModel::DotColor;
    // active is the card shown as chosen. It is absent when sync is on without cloud access, the
    // encrypted mode, which has a notice in place of a card.
    struct Case {
        bool sync, cloud;
        std::optional<QString> apiToken;
        std::optional<Mode> active;
        bool notice, warning;
        QString status;
        Dot dot;
    };
    // Sync off wins over the rest: cloud access and a token change nothing in the first two rows.
    // With sync on, cloud access picks the mode and the token picks the text, so the two rows
    // without a token both wait for a sign-in.
    const QList<Case> cases{
        {false, true, "tok", Mode::localOnly, false, false, "Local only", Dot::gray},
        {false, false, std::nullopt, Mode::localOnly, false, false, "Local only", Dot::gray},
        {true, true, std::nullopt, Mode::plaintext, false, true, "Waiting for sign-in", Dot::success},
        {true, true, "tok", Mode::plaintext, false, true, "Connecting\u2026", Dot::success},
        {true, false, std::nullopt, std::nullopt, true, false, "Waiting for sign-in", Dot::warning},
        {true, false, "tok", std::nullopt, true, false, "Encrypted sync unavailable", Dot::warning},
    };
    SyncStatusObserver status;
    // One model serves the whole table, so its answers must follow the session as the settings
    // change under it.
    DataSyncModel model(*session, status);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("sync=%1 cloud=%2 token=%3").arg(c.sync).arg(c.cloud).arg(c.apiToken.has_value()).toStdString());
        session->setSyncEnabled(c.sync);
        session->setCloudAccessEnabled(c.cloud);
        session->setApiToken(c.apiToken);
        EXPECT_EQ(model.mode(), c.active);
        EXPECT_EQ(model.isEncryptedMode(), c.notice);
        EXPECT_EQ(model.showsReadableWarning(), c.warning);
        EXPECT_EQ(model.statusText(kMarch5), c.status);
        EXPECT_EQ(model.statusColor(), c.dot);
        // The observer has not been told anything yet. A count of zero is left out instead of
        // being shown as "0 pending".
        EXPECT_EQ(model.pendingText(), std::nullopt);
        EXPECT_EQ(model.failedText(), std::nullopt);
    }

    // Counts and the engine's error; the error shows while sync is off too,
    // but the dot and text stay those of local only.
    status.mirror(kMarch5 - 300, QStringLiteral("HTTP 500"), 1, 0);
    EXPECT_EQ(model.pendingText(), "1 pending");
    EXPECT_EQ(model.failedText(), std::nullopt);
    EXPECT_EQ(model.errorLine(), "HTTP 500");
    session->setSyncEnabled(false);
    EXPECT_EQ(model.statusColor(), Dot::gray);
    EXPECT_EQ(model.statusText(kMarch5), "Local only");
    session->setSyncEnabled(true);
    session->setCloudAccessEnabled(true);
    session->setApiToken(QStringLiteral("tok"));
    // With sync on, the error colours the dot, yet the text still tells the time of the last sync:
    // the two are decided separately.
    EXPECT_EQ(model.statusColor(), Dot::danger);
    EXPECT_EQ(model.statusText(kMarch5, kEnglish), "Synced 5 minutes ago");
    // Only the relative time is worded by the locale; "Synced" in front of it is fixed.
    EXPECT_EQ(model.statusText(kMarch5, QLocale(QLocale::German, QLocale::Germany)), "Synced vor 5 Minuten");
    // The counts the other way round, with no error text: failed items are reported from their
    // number alone.
    status.mirror(std::nullopt, std::nullopt, 0, 3);
    EXPECT_EQ(model.failedText(), "3 failed");
}

TEST_F(ProfileRules, DataSyncChoicesWriteOnlyWhatChanges) {
    SyncStatusObserver status;
    DataSyncModel model(*session, status);
    QStringList writes;
    // Records writes as they happen, with their order, which the final values alone would not
    // show. Other keys are left out so that unrelated settings cannot disturb the comparison.
    QObject::connect(&defaults, &Defaults::changed, [&](const QString& key) {
        if (key == "syncEnabled" || key == "cloudAccessEnabled")
            writes << key + "=" + (defaults.boolValue(key).value_or(false) ? "1" : "0");
    });
    using Mode = DataSyncModel::SyncMode;

    // The encrypted mode: Stay Local and the Local only card only turn sync off.
    for (auto leave : {std::function<void()>([&] { model.stayLocal(); }), std::function<void()>([&] { model.select(Mode::localOnly); })}) {
        session->setSyncEnabled(true);
        session->setCloudAccessEnabled(false);
        writes.clear();
        leave();
        EXPECT_EQ(writes, QStringList{"syncEnabled=0"});
        EXPECT_EQ(model.mode(), Mode::localOnly);
        // Leaving must not grant cloud access on the way: the user chose to stay local.
        EXPECT_FALSE(session->cloudAccessEnabled());
    }
    // Use Cloud and the Cloud card turn sync on, then cloud access.
    for (auto leave : {std::function<void()>([&] { model.useCloud(); }), std::function<void()>([&] { model.select(Mode::plaintext); })}) {
        session->setSyncEnabled(true);
        session->setCloudAccessEnabled(false);
        writes.clear();
        leave();
        // Sync was already on, and its write is still expected first. The order matters to whoever
        // listens: cloud access is the last thing to be granted.
        EXPECT_EQ(writes, (QStringList{"syncEnabled=1", "cloudAccessEnabled=1"}));
        EXPECT_EQ(model.mode(), Mode::plaintext);
    }
    // The active card writes nothing.
    writes.clear();
    model.select(Mode::plaintext);
    model.useCloud();
    session->setSyncEnabled(false);
    // The line above is itself a write to the settings, so the list is emptied again before the
    // choices under test are made.
    writes.clear();
    model.select(Mode::localOnly);
    model.stayLocal();
    EXPECT_TRUE(writes.isEmpty());
}

TEST(AboutClicks, EverySpinAndEveryFifthBurst) {
    AboutModel model;
    int spins = 0, bursts = 0;
    QObject::connect(&model, &AboutModel::spin, [&] { ++spins; });
    QObject::connect(&model, &AboutModel::spray, [&] { ++bursts; });
    // Running totals of spins and bursts after each click: the bursts go up at clicks 5 and 10 and
    // stay level in between.
    const QList<std::pair<int, int>> afterClick{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1},
                                                {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 2}};
    for (const auto& [wantSpins, wantBursts] : afterClick) {
        model.handleIconTap(false);
        EXPECT_EQ(spins, wantSpins);
        EXPECT_EQ(bursts, wantBursts);
        // The ticks must agree with the number of signals sent, so a view may follow either of
        // them.
        EXPECT_EQ(model.iconSpinTick(), wantSpins);
        EXPECT_EQ(model.iconSprayTick(), wantBursts);
    }

    // Reduce motion: counted, nothing moves; the count carries on after.
    AboutModel quiet;
    // The argument says that motion is to be reduced. Three such taps raise the tap count and
    // leave both ticks at zero.
    for (int i = 0; i < 3; ++i)
        quiet.handleIconTap(true);
    EXPECT_EQ(quiet.iconTapCount(), 3);
    EXPECT_EQ(quiet.iconSpinTick(), 0);
    quiet.handleIconTap(false);
    EXPECT_EQ(quiet.iconSpinTick(), 1);
    EXPECT_EQ(quiet.iconSprayTick(), 0);
    // The fifth tap in all, though only the second that spins: the burst goes by the tap count, so
    // the three quiet taps bring it nearer.
    quiet.handleIconTap(false);
    EXPECT_EQ(quiet.iconSpinTick(), 2);
    EXPECT_EQ(quiet.iconSprayTick(), 1);

    EXPECT_EQ(AboutModel::appVersion(QVariantMap{{AppBundleInfo::kShortVersionKey, "0.1.0"}}), "0.1.0");
    EXPECT_EQ(AboutModel::appVersion(QVariantMap{{AppBundleInfo::kShortVersionKey, 7}}), "?");
    // The version is present here but the build number is not, and one must not be shown in place
    // of the other.
    EXPECT_EQ(AboutModel::buildNumber(QVariantMap{{AppBundleInfo::kShortVersionKey, "0.1.0"}}), "?");
    EXPECT_EQ(AboutModel::buildNumber(std::nullopt), "?");
}

TEST(AboutSpin, AlwaysComesToRestAtAWholeTurn) {
    // Kicks at these times (seconds), then the motion runs until it rests.
    const QList<QList<double>> patterns{{0}, {0, 0.1}, {0, 0.1, 0.2, 0.3}, {0, 0.8}, {0, 2.5}};
    for (const QList<double>& kicks : patterns) {
        SpinMotion motion;
        double t = 0;
        qsizetype next = 0;
        double fastest = 0;
        // Goes on through a rest while kicks are still to come, as may happen before the one at
        // 2.5. The limit of 60 simulated seconds keeps a motion that never settles from hanging
        // the test.
        while (t < 60 && (next < kicks.size() || !motion.isResting())) {
            // Adding 1/60 repeatedly is not exact: six steps may land a hair under 0.1, and
            // without the small allowance that kick would come one frame late.
            while (next < kicks.size() && kicks[next] <= t + 1e-9) {
                motion.kick();
                // A kick speeds it up by one turn a second, up to two.
                fastest = std::max(fastest, motion.speed());
                ++next;
            }
            motion.advance(1.0 / 60);
            t += 1.0 / 60;
        }
        // Tells a real rest from a loop that merely ran out of time; the angle means nothing in
        // the second case.
        ASSERT_TRUE(motion.isResting()) << kicks.size() << " kicks";
        // The angle adds up over the whole motion, in degrees: 720 gives 2 turns. A stop at 700
        // would give 1.94 and fail, since the icon would be left tilted.
        const double turns = motion.angle() / 360.0;
        EXPECT_NEAR(turns, std::round(turns), 1e-6) << motion.angle();
        // An angle of zero is a whole number of turns too, so this rules out a kick that moves
        // nothing or is wound back.
        EXPECT_GE(std::round(turns), 1);
        EXPECT_LE(fastest, SpinMotion::kMaximumSpeed + 1e-9);
    }
}

TEST_F(ProfileRules, ShortcutSettingsKeepRecordedClearedOrDefaultKeys) {
    const ShortcutName& name = ShortcutName::captureSnippet();
    EXPECT_EQ(shortcuts->keys(name), QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S));
    QStringList changed;
    QObject::connect(shortcuts.get(), &ShortcutSettings::changed, [&](const QString& n) { changed << n; });
    const QKeyCombination metaOne(Qt::MetaModifier, Qt::Key_1);
    shortcuts->setKeys(name, metaOne);
    EXPECT_EQ(shortcuts->keys(name), metaOne);
    // Keys no desktop grab can hold are refused.
    shortcuts->setKeys(name, QKeyCombination(Qt::ShiftModifier, Qt::Key_A));
    shortcuts->setKeys(name, QKeyCombination(Qt::ControlModifier, Qt::Key_F5));
    EXPECT_EQ(shortcuts->keys(name), metaOne);
    shortcuts->setKeys(name, std::nullopt);
    // Cleared is a state of its own that reads as no keys; only the reset below brings back the
    // default.
    EXPECT_EQ(shortcuts->keys(name), std::nullopt);
    shortcuts->reset(name);
    EXPECT_EQ(shortcuts->keys(name), name.defaultKeys);
    // Three entries for five calls of setKeys and one reset: recording, clearing and resetting
    // each announce a change, the two refused attempts do not.
    EXPECT_EQ(changed, (QStringList{"captureSnippet", "captureSnippet", "captureSnippet"}));
    // A stored value that is no usable shortcut reads as the default.
    defaults.setNumber(ShortcutSettings::defaultsKey(name.name), int(Qt::Key_A));
    EXPECT_EQ(shortcuts->keys(name), name.defaultKeys);
}
