/*
 * Runs the onboarding as real widgets: first inside the main window with real timers, keys and
 * clicks, then as a lone OnboardingView in both appearances, and last in tests of single
 * transitions and the detail sheet. A click or a state call goes through OnboardingState, and the
 * view answers by replacing its current screen, so screen pointers are fetched again after each
 * step. With the lone view the state's delays are moved by hand, while fades, slides and footer
 * changes still take real time and have to be waited for. Several tests change PATH, the service
 * address or the browser opener, which belong to the whole process, and put them back at the end.
 */
#include "OnboardingTestSupport.h"

#include "../shell/ShellFixture.h"

#include "platform/UrlSchemeRouter.h"
#include "platform/WebAuthSession.h"
#include "support/HttpTestServer.h"
#include "support/SettledGrab.h"
#include "support/TestEnvironment.h"
#include "agents/AdapterInstallWatch.h"
#include "agents/HarnessDetector.h"
#include "ui/agents/HarnessDetailContent.h"
#include "ui/agents/HarnessSetupSheet.h"
#include "ui/agents/SetupTestSupport.h"
#include "ui/agents/HarnessTilesView.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/board/BoardView.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/StyledButton.h"
#include "ui/onboarding/AgentToolScreen.h"
#include "ui/onboarding/BreathStaggerStack.h"
#include "ui/onboarding/OnboardingLaneFooter.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/RevealEffect.h"
#include "ui/onboarding/ShortcutScreen.h"
#include "ui/onboarding/SignInScreen.h"
#include "ui/onboarding/WelcomeChime.h"
#include "ui/onboarding/WelcomeScreen.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/AuthLoadingView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace vantle;
using namespace vantle::test;
using Screen = OnboardingFlow::Screen;

namespace {

// Gives null once the window holds the shell instead, which is how the tests tell the two apart.
OnboardingView* onboardingOf(MainWindow& window) {
    return qobject_cast<OnboardingView*>(window.centralWidget());
}

// Gives null both when another screen is up and when there is none, as during a sign-in.
template <typename T> T* screenAs(OnboardingView& view) {
    return qobject_cast<T*>(view.currentScreen());
}

// Counts Qt's complaints about a widget painted while its device is busy,
// which leave that widget undrawn for the frame.
class PainterClashes {
public:
    // Keep one instance alive at a time. A nested one would save handle itself as the previous
    // handler, and handle would then call itself without end.
    PainterClashes() { s_previous = qInstallMessageHandler(&PainterClashes::handle); }
    ~PainterClashes() { qInstallMessageHandler(s_previous); }
    static int count() { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Counts by the start of the text and still passes the message on, so the log loses
        // nothing.
        if (message.startsWith(QStringLiteral("QPainter::begin")))
            ++s_count;
        if (s_previous)
            s_previous(type, context, message);
    }
    // Static, because Qt takes a plain function as its message handler and hands it no object. The
    // count is not reset by a new instance, so a test has to compare it with a value read
    // beforehand.
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

// The first run inside the main window, as the program shows it.
class FirstRun : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // As the program has it.
        ButtonReturnKey::install();
        Appearance::shared().setScheme(ColorScheme::dark);
        commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Key events and focus depend on an active window, so exposure alone is not enough for the
        // tests that press Return, Escape and Tab.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // The opener a test installs refers to that test's local objects, so it must not stay in
        // place after the test.
        WebAuthSession::setBrowserOpener({});
        qunsetenv("VANTLE_SERVICE_URL");
    }

    // Walks from the welcome screen to the sign-in screen with the keys and
    // buttons a user would use.
    void walkToSignIn(OnboardingView& view) {
        // A failed ASSERT in this walk ends only the helper. The calling test goes on from
        // whatever screen was reached.
        EXPECT_EQ(view.state().currentScreenLabel(), QString::fromUtf8("01 \u00b7 WELCOME"));
        ASSERT_TRUE(screenAs<WelcomeScreen>(view));
        QTest::keyClick(window.get(), Qt::Key_Return);
        ASSERT_EQ(view.state().flow().screen(), Screen::claude);
        auto* tools = screenAs<AgentToolScreen>(view);
        ASSERT_TRUE(tools);
        ASSERT_TRUE(tools->tiles());
        // Skip works at once, whatever the gate says.
        QTest::mouseClick(tools->skipButton(), Qt::LeftButton);
        ASSERT_EQ(view.state().flow().screen(), Screen::shortcuts);

        auto* shortcuts = screenAs<ShortcutScreen>(view);
        ASSERT_TRUE(shortcuts);
        EXPECT_FALSE(shortcuts->continueButton()->isEnabled());
        // Neither key may have any effect while the gate is closed: Escape has no meaning on this
        // screen, and Return is refused.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Return);
        EXPECT_EQ(view.state().flow().screen(), Screen::shortcuts) << "closed for two seconds, no Escape";
        // The gate runs in real time here. The limit of 3000 ms leaves a second beyond the
        // two-second wait.
        ASSERT_TRUE(waitUntil([&] { return shortcuts->continueButton()->isEnabled(); }, 3000));
        QTest::keyClick(window.get(), Qt::Key_Return);
        ASSERT_EQ(view.state().flow().screen(), Screen::signIn);
        EXPECT_EQ(view.state().currentScreenLabel(), QString::fromUtf8("04 \u00b7 SIGN IN"));
        ASSERT_TRUE(screenAs<SignInScreen>(view));
    }

    // The main window turned to the shell on the board.
    void expectBoard() {
        ASSERT_TRUE(waitUntil([&] { return window->shell() != nullptr; }));
        EXPECT_FALSE(onboardingOf(*window));
        EXPECT_TRUE(qobject_cast<BoardView*>(window->shell()->currentContent()));
        EXPECT_TRUE(session->onboardingCompleted());
        // Reloads before reading, so that the flag is checked as it was stored and not just as the
        // session holds it.
        defaults.reload();
        EXPECT_EQ(defaults.boolValue("onboardingCompleted"), true);
    }

    // Declared before the window, so it is destroyed after it. The window is built on these
    // commands and must go first.
    std::unique_ptr<MenuCommands> commands;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(FirstRun, SkippingTheSignInEndsOnTheBoard) {
    PainterClashes clashes;
    // The counter is shared by the whole process, so the test compares against its value at the
    // start and not against zero.
    const int before = PainterClashes::count();
    OnboardingView* view = onboardingOf(*window);
    ASSERT_TRUE(view);
    EXPECT_FALSE(window->shell());
    walkToSignIn(*view);
    // Escape at once reaches no button.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(session->onboardingCompleted());
    // The sign-in screen's delay runs in real time here, and the Escape above came before it was
    // over.
    ASSERT_TRUE(waitUntil([&] { return view->state().signInShortcutsArmed(); }, 1000));
    // Completing onboarding makes the window replace its central widget, so view must not be used
    // after this key.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    expectBoard();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(PainterClashes::count(), before) << "every screen drawn whole through its transitions";
}

// Return presses the button the keys moved to ("Skip for now" here), not
// the screen's default ("Sign in with browser").
TEST_F(FirstRun, ReturnPressesTheButtonTabReached) {
    OnboardingView* view = onboardingOf(*window);
    ASSERT_TRUE(view);
    walkToSignIn(*view);
    ASSERT_TRUE(waitUntil([&] { return view->state().signInShortcutsArmed(); }, 1000));
    auto* signIn = screenAs<SignInScreen>(*view);
    ASSERT_TRUE(signIn);
    // Keys go to the widget that has the focus. Before the first Tab there may be none, and then
    // the window itself takes the key.
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    // Six steps are the limit, so a focus chain that never reaches the button ends in the ASSERT
    // below and not in an endless loop.
    for (int i = 0; i < 6 && !signIn->skipButton()->hasFocus(); ++i) {
        QTest::keyClick(from, Qt::Key_Tab);
        from = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    }
    ASSERT_TRUE(signIn->skipButton()->hasFocus()) << "Tab never reached Skip for now";
    QTest::keyClick(signIn->skipButton(), Qt::Key_Return);
    EXPECT_FALSE(view->state().isAuthenticating()) << "the default action ran instead";
    expectBoard();
}

TEST_F(FirstRun, SigningInAgainstALoopbackServiceEndsOnTheBoard) {
    // The sign-in page answers with the redirect to the program's scheme.
    HttpTestServer service([](const HttpTestServer::Request& request) {
        // Keeps what follows the question mark: "/auth/native?state=abc" gives "state=abc".
        // Without one, indexOf returns -1 and the whole target is taken.
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        // Sends back the state value it received, so the callback belongs to the attempt that
        // opened the page. The %40 in the address must arrive in the session as "@".
        const QByteArray callback =
            "vantle://auth-callback?state=" + query.queryItemValue("state").toUtf8() +
            "&access_token=at-9&refresh_token=rt-9&user_id=user-42&email=ada%40example.org";
        return HttpTestServer::reply(302, {}, {{"Location", callback}});
    });
    // The address is known only once the server is up, so it is set here, before anything starts a
    // sign-in.
    qputenv("VANTLE_SERVICE_URL", service.baseUrl().toUtf8());
    // The browser: follows the page and hands its redirect to the program.
    QNetworkAccessManager browser;
    WebAuthSession::setBrowserOpener([&browser](const QUrl& url) {
        QNetworkRequest request(url);
        // The redirect leads to the program's own scheme, which a network manager cannot fetch.
        // Handling it manually leaves the Location header to be read below.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            reply->deleteLater();
            // The header is already percent-encoded, so it is parsed as such before the router
            // hands it to the waiting sign-in.
            UrlSchemeRouter::route(QUrl::fromEncoded(reply->rawHeader("Location")));
        });
        return true;
    });

    OnboardingView* view = onboardingOf(*window);
    ASSERT_TRUE(view);
    walkToSignIn(*view);
    auto* signIn = screenAs<SignInScreen>(*view);
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    expectBoard();
    ASSERT_EQ(service.requestsTo("/auth/native").size(), 1);
    EXPECT_EQ(session->userId(), "user-42");
    EXPECT_EQ(session->accessToken(), "at-9");
    EXPECT_EQ(session->email(), "ada@example.org");
    EXPECT_TRUE(session->isSignedIn());
}

TEST_F(FirstRun, AForcedFirstRunAlsoEndsOnTheBoard) {
    session->setOnboardingCompleted(true);
    MainWindow forced(*context, *commands, true);
    OnboardingView* view = onboardingOf(forced);
    ASSERT_TRUE(view) << "-ForceOnboarding shows the first run even when it was done";
    // Moves past the welcome screen first, to show that the forced window stays with the
    // onboarding while it is under way, although the flag was already true when it was built.
    view->state().getStarted();
    view->state().skipAgentTools();
    EXPECT_FALSE(forced.shell());
    // Setting the flag again, after the window was built, is what ends the forced run.
    session->setOnboardingCompleted(true);
    EXPECT_TRUE(forced.shell());
}

namespace {

// A stand-in sound player, first on PATH, that writes down each call.
class StandInPlayer {
public:
    // Has to exist before the window is built, since the chime's loader searches PATH. The script
    // appends a line for each call, so a repeated sound shows up as a second line, and the old
    // PATH stays behind the new directory.
    StandInPlayer() : m_dir(sandboxRoot() + QStringLiteral("/player-XXXXXX")), m_savedPath(qgetenv("PATH")) {
        QFile player(m_dir.path() + QStringLiteral("/pw-play"));
        if (player.open(QIODevice::WriteOnly)) {
            player.write("#!/bin/sh\necho \"$@\" >> '" + log().toUtf8() + "'\n");
            player.close();
            player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_savedPath);
    }
    ~StandInPlayer() {
        // Other tests in the same process see the same PATH and the same sound file, so both are
        // cleaned up here.
        qputenv("PATH", m_savedPath);
        QFile::remove(WelcomeChime::soundPath());
    }
    QString log() const { return m_dir.path() + QStringLiteral("/calls.log"); }
    QStringList calls() const {
        QFile file(log());
        // The log appears with the first call, so a missing file means that nothing has been
        // played.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each call ends in a newline. Without SkipEmptyParts a single call would give two
        // entries, the second one empty.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

class FirstRunChime : public ShellFixture {};

} // namespace

TEST_F(FirstRunChime, SoundsOnceWhenTheWindowIsShownInTheTurnItIsBuilt) {
    StandInPlayer player;
    MenuCommands commands(*context, MenuCommands::Hooks{});
    // Built and shown at once, as the program does at start-up.
    MainWindow window(*context, commands, false);
    // No event loop runs between building and showing, so the welcome screen can appear before the
    // chime has been loaded.
    window.show();
    ASSERT_TRUE(onboardingOf(window));
    ASSERT_TRUE(waitUntil([&] { return !player.calls().isEmpty(); }, 5000)) << "the chime never sounded";
    // Goes on for a while after the first call, so that a second sound would be noticed.
    test::spin(300);
    ASSERT_EQ(player.calls().size(), 1);
    EXPECT_EQ(player.calls().first(), WelcomeChime::soundPath());
}

namespace {

// The view alone, its timers moved by hand, in both appearances.
class OnboardingScreens : public OnboardingFixture, public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        OnboardingFixture::SetUp();
        Fonts::installApplicationFont();
        Appearance::shared().setScheme(GetParam());
        // The view takes a factory for its waiting view. The one given here builds the shell's
        // AuthLoadingView and passes the cancel action on to it.
        view = std::make_unique<OnboardingView>(*session, *store, services(),
                                                [](QWidget* parent, std::function<void()> cancel) {
                                                    return new AuthLoadingView(std::move(cancel), parent);
                                                });
        // The pixel area checked in the screen test is given in coordinates of this size.
        view->resize(1400, 820);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !view->isTransitioning(); }));
    }
    void save(const QString& state) { save(state, view->grab().toImage()); }
    // The name joins state and appearance: "welcome" in the dark run becomes
    // onboarding-welcome-dark.png, so the two runs do not overwrite each other.
    void save(const QString& state, const QImage& image) {
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        const QString path =
            dir + QStringLiteral("onboarding-") + state +
            (GetParam() == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    // These are the widths as drawn at the moment, which lie between the old and the new layout
    // while the footer moves. Checks after a step therefore wait for the final values.
    QList<qreal> footerWidths() { return view->footer()->drawnWidths(); }

    std::unique_ptr<OnboardingView> view;
};

} // namespace

TEST_P(OnboardingScreens, EveryScreenWithItsLabelAndFooter) {
    OnboardingState& state = view->state();
    auto* welcome = screenAs<WelcomeScreen>(*view);
    ASSERT_TRUE(welcome);
    // Piece 2 is the last to fade in, so its full opacity means the whole column can be seen.
    ASSERT_TRUE(waitUntil([&] { return welcome->stack()->effect(2)->opacity() == 1.0; }, 2000));
    EXPECT_EQ(view->screenLabel()->text(), QString::fromUtf8("01 \u00b7 WELCOME"));
    EXPECT_EQ(footerWidths(), (QList<qreal>{56, 44, 44, 44}));
    EXPECT_LE(view->currentScreen()->width(), OnboardingView::kColumnWidth);
    // The screen is centred in the view: at a width of 1400 its middle must lie at 700, give or
    // take 1 for rounding.
    EXPECT_NEAR(view->currentScreen()->x() + view->currentScreen()->width() / 2.0, view->width() / 2.0, 1);
    save("welcome");

    state.getStarted();
    // The label switches at once; the new screen starts 24 pt to the right.
    EXPECT_EQ(view->screenLabel()->text(), QString::fromUtf8("02 \u00b7 CLAUDE"));
    // Read straight after the step, before the event loop runs, so the slide is still at its
    // beginning, nearly transparent and 24 to the right.
    auto* slide = qobject_cast<RevealEffect*>(view->currentScreen()->graphicsEffect());
    ASSERT_TRUE(slide);
    EXPECT_NEAR(slide->xOffset(), 24, 1);
    EXPECT_NEAR(slide->opacity(), 0, 0.05);
    settle();
    ASSERT_TRUE(waitUntil([&] { return footerWidths() == QList<qreal>{44, 56, 44, 44}; }));
    auto* tools = screenAs<AgentToolScreen>(*view);
    ASSERT_TRUE(tools);
    EXPECT_FALSE(tools->continueButton()->isEnabled());
    save("agent-tool");
    delays.advance(OnboardingState::kReadinessWaitMs);
    EXPECT_TRUE(tools->continueButton()->isEnabled());

    // The detail sheet of a tile covers the onboarding; closing it clears it.
    QTest::mouseClick(tools->tiles()->tile(HarnessDefinition::claudeCode().id), Qt::LeftButton);
    ASSERT_TRUE(state.harnessDetail());
    EXPECT_EQ(state.harnessDetail()->id, HarnessDefinition::claudeCode().id);
    ASSERT_TRUE(waitUntil([&] { return view->detailSheet()->card() && view->detailContent(); }));
    // Lets the sheet finish opening before the picture is judged.
    test::spin(400);
    // Drawn over the screen, not under it.
    QWidget* overlay = view->detailSheet()->overlay();
    // childAt gives the topmost widget at the centre, which has to be the overlay or something
    // inside it.
    QWidget* top = view->childAt(view->rect().center());
    EXPECT_TRUE(top == overlay || overlay->isAncestorOf(top));
    save("agent-tool-detail", test::settledGrab(*view));
    {
        // The blurred backdrop holds the screen and nothing more: beside the
        // card's lower right the screen is plain background (a tile drawn
        // at twice its place showed there).
        const QImage picture = view->grab().toImage();
        ASSERT_EQ(view->size(), QSize(1400, 820));
        const QRect plain(1042, 742, 80, 70);
        const QColor ground = picture.pixelColor(plain.topLeft());
        // Holds the largest colour distance from the corner pixel, summed over the three channels.
        // A pixel off by 5 in each gives 15 and passes, one off by 10 in each gives 30 and fails,
        // which leaves room for soft shading but not for a stray tile.
        int farthest = 0;
        // QRect::bottom and QRect::right name the last row and column inside the area, so the
        // loops include them: x runs from 1042 to 1121.
        for (int y = plain.top(); y <= plain.bottom(); ++y)
            for (int x = plain.left(); x <= plain.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                farthest = std::max(farthest, std::abs(c.red() - ground.red()) +
                                                  std::abs(c.green() - ground.green()) +
                                                  std::abs(c.blue() - ground.blue()));
            }
        EXPECT_LT(farthest, 24);
    }
    view->detailSheet()->dismiss();
    // Checked with no wait, since dismissing clears the state's detail at once, even if the card
    // is still closing.
    EXPECT_FALSE(state.harnessDetail());

    QTest::mouseClick(tools->continueButton(), Qt::LeftButton);
    settle();
    auto* shortcuts = screenAs<ShortcutScreen>(*view);
    ASSERT_TRUE(shortcuts);
    EXPECT_EQ(view->screenLabel()->text(), QString::fromUtf8("03 \u00b7 SHORTCUTS"));
    // The text is now longer than on the first screen, so the label has to have grown with it.
    EXPECT_GE(view->screenLabel()->width(), view->screenLabel()->sizeHint().width()) << "not clipped";
    delays.advance(OnboardingState::kReadinessWaitMs);
    test::spin(700); // the key caps land
    save("shortcuts");

    QTest::mouseClick(shortcuts->continueButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(waitUntil([&] { return footerWidths() == QList<qreal>{44, 44, 44, 56}; }));
    ASSERT_TRUE(screenAs<SignInScreen>(*view));
    EXPECT_FALSE(screenAs<SignInScreen>(*view)->errorLine()->isVisible());
    save("sign-in");
}

TEST_P(OnboardingScreens, SignInWaitAndErrorLine) {
    OnboardingState& state = view->state();
    state.getStarted();
    state.skipAgentTools();
    delays.advance(OnboardingState::kReadinessWaitMs);
    state.continueFromShortcuts();
    settle();
    delays.advance(OnboardingState::kSignInArmDelayMs);
    ASSERT_TRUE(state.signInShortcutsArmed());

    // Set before the click, because the fake reads it when its wait is over. The name signIn means
    // the fixture's fake here, not the screen.
    signIn.fail = [] { throw AuthService::AuthError::networkError("The host was not found."); };
    QTest::mouseClick(screenAs<SignInScreen>(*view)->signInButton(), Qt::LeftButton);
    // While the browser is open only the waiting view shows.
    ASSERT_TRUE(state.isAuthenticating());
    // The sign-in can end only when the event loop runs, which first happens in waitUntil below.
    // These checks and the picture therefore see the waiting state on a slow machine too.
    ASSERT_TRUE(view->waitingView());
    EXPECT_TRUE(qobject_cast<AuthLoadingView*>(view->waitingView()));
    EXPECT_FALSE(view->currentScreen());
    EXPECT_FALSE(view->screenLabel()->isVisible());
    EXPECT_FALSE(view->footer()->isVisible());
    save("signing-in");

    ASSERT_TRUE(waitUntil([&] { return !state.isAuthenticating(); }));
    auto* again = screenAs<SignInScreen>(*view);
    ASSERT_TRUE(again) << "the same screen comes back";
    // A finished waiting view may still exist for a moment, so the check is that none can be seen,
    // not that none is left.
    for (AuthLoadingView* waiting : view->findChildren<AuthLoadingView*>())
        EXPECT_FALSE(waiting->isVisible());
    EXPECT_TRUE(view->screenLabel()->isVisible());
    // Coming back counts as a new appearance. The keys need the delay again, so a Return meant for
    // something else does not start another attempt.
    EXPECT_FALSE(state.signInShortcutsArmed()) << "its keys wait again";
    EXPECT_TRUE(again->errorLine()->isVisible());
    EXPECT_EQ(again->errorLine()->fullText(), "Network error: The host was not found.");
    // The error line makes the screen taller, and the layout follows a little later, so the height
    // is waited for.
    ASSERT_TRUE(waitUntil([&] { return again->height() >= again->heightForWidth(again->width()); }))
        << "the screen grows with its error line";
    delays.advance(OnboardingState::kSignInArmDelayMs);
    // The screen and its footer have come back and stopped moving.
    settle();
    ASSERT_TRUE(waitUntil([&] { return footerWidths() == QList<qreal>{44, 44, 44, 56}; }));
    save("sign-in-error", test::settledGrab(*view));
    EXPECT_FALSE(session->onboardingCompleted());
}

// A coding tool already set up: its tile reads READY when the screen comes,
// and the screen may be left at once.
TEST_P(OnboardingScreens, AgentToolScreenWithAToolReady) {
    const QString bin = QDir::homePath() + QStringLiteral("/.local/bin");
    // Starts from an empty directory, so that tools left by another test cannot count as
    // installed.
    QDir(bin).removeRecursively();
    const QByteArray savedPath = qgetenv("PATH");
    // Leaves the system directories only, so a coding tool installed elsewhere on the machine is
    // not found through PATH.
    qputenv("PATH", "/usr/bin:/bin");
    // A remembered npm directory could lead the detector to tools this test did not place.
    Defaults::standard().remove(HarnessDetector::npmGlobalBinDirKey);
    // The tool and its adapter are both written. Nothing is written for Claude Code, whose tile
    // must not read ready.
    for (const QString& name : {QStringLiteral("codex"), QStringLiteral("codex-acp")})
        test::writeTool(bin + u'/' + name);
    view->state().getStarted();
    settle();
    ASSERT_TRUE(waitUntil([&] { return footerWidths() == QList<qreal>{44, 56, 44, 44}; }));
    auto* tools = screenAs<AgentToolScreen>(*view);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->tiles()->shownStatus(HarnessDefinition::codex().id).kind, HarnessStatus::Kind::ready);
    EXPECT_NE(tools->tiles()->shownStatus(HarnessDefinition::claudeCode().id).kind, HarnessStatus::Kind::ready);
    delays.advance(OnboardingState::kReadinessWaitMs);
    EXPECT_TRUE(tools->continueButton()->isEnabled());
    save("agent-tool-ready", test::settledGrab(*view));
    qputenv("PATH", savedPath);
    QDir(bin).removeRecursively();
}

// Runs each OnboardingScreens test once in each scheme. The function supplies the ending of the
// test name, Dark or Light.
INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingScreens,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "Dark" : "Light"; });

TEST(StaggeredReveal, PiecesKeepTheirPlaceAndFadeInOneAfterAnother) {
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow ? "with motion" : "reduced motion");
        QWidget host;
        auto* stack = new BreathStaggerStack(new QLabel("top"), new QLabel("middle"), new QLabel("bottom"),
                                             grow, &host);
        host.resize(300, 200);
        stack->resize(300, 200);
        // The widgets are not shown yet, so the layout is run by hand. Without that, the pieces
        // would have no sizes to compare.
        stack->layout()->activate();
        for (int i = 0; i < BreathStaggerStack::kPieceCount; ++i) {
            EXPECT_EQ(stack->effect(i)->opacity(), 0.0);
            // With motion a piece grows from 0.94 to full size. Under reduced motion it starts at
            // full size and only fades.
            EXPECT_EQ(stack->effect(i)->scale(), grow ? 0.94 : 1.0);
            EXPECT_GT(stack->piece(i)->height(), 0) << "the column keeps the hidden piece's space";
        }
        const QList<QRect> before{stack->piece(0)->geometry(), stack->piece(1)->geometry(),
                                  stack->piece(2)->geometry()};
        QElapsedTimer clock;
        clock.start();
        host.show();
        EXPECT_TRUE(stack->isIn(0));
        ASSERT_TRUE(waitUntil([&] { return stack->isIn(1); }));
        const qint64 middleAt = clock.elapsed();
        // Only lower bounds are checked, at 140 ms here and 390 ms for the last piece, because a
        // busy machine can make a piece late but never early.
        EXPECT_GE(middleAt, 140);
        EXPECT_FALSE(stack->isIn(2));
        EXPECT_GT(stack->effect(0)->opacity(), 0.0) << "the fades overlap";
        ASSERT_TRUE(waitUntil([&] { return stack->isIn(2); }));
        EXPECT_GE(clock.elapsed(), 390);
        ASSERT_TRUE(waitUntil([&] { return stack->effect(2)->opacity() == 1.0; }, 2000));
        for (int i = 0; i < BreathStaggerStack::kPieceCount; ++i) {
            EXPECT_EQ(stack->effect(i)->scale(), 1.0);
            EXPECT_EQ(stack->piece(i)->geometry(), before[i]) << "nothing moved";
        }
        // Shown again, the pieces stay.
        host.hide();
        // Showing the widget again must not restart the reveal. The opacity is read at once,
        // before an animation could bring it back.
        host.show();
        EXPECT_EQ(stack->effect(0)->opacity(), 1.0);
    }
}

TEST_F(OnboardingFixture, UnderReducedMotionScreensCrossFadeAndNothingGrows) {
    reduceMotion = true;
    OnboardingServices s = services();
    // Supplies a chime that does nothing when called but is not empty. The fixture's own loader
    // returns an empty one, and the wait below would never end.
    s.chimeLoader = [] { return OnboardingFlow::Chime([] {}); };
    OnboardingView view(*session, *store, s);
    ASSERT_TRUE(waitUntil([&] { return bool(view.state().flow().welcomeChime()); }));
    view.resize(900, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* welcome = qobject_cast<WelcomeScreen*>(view.currentScreen());
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(view.state().flow().didPlayWelcomeChime()) << "no chime under reduced motion";
    for (int i = 0; i < BreathStaggerStack::kPieceCount; ++i)
        EXPECT_EQ(welcome->stack()->effect(i)->scale(), 1.0);

    // Taken before the step, because currentScreen returns the new screen right after it.
    QWidget* leaving = view.currentScreen();
    view.state().getStarted();
    // Both effects go away with the transition, however late the frames come.
    QPointer<RevealEffect> incoming = qobject_cast<RevealEffect*>(view.currentScreen()->graphicsEffect());
    QPointer<RevealEffect> outgoing = qobject_cast<RevealEffect*>(leaving->graphicsEffect());
    ASSERT_TRUE(incoming);
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(incoming->opacity(), 0.0) << "a fade, not a cut";
    QElapsedTimer elapsed;
    elapsed.start();
    // The pointer turns null when the transition deletes the effect. The time limit ends the loop
    // if that never happens, and the check after it then fails.
    while (incoming && elapsed.elapsed() < 5000) {
        EXPECT_EQ(incoming->xOffset(), 0.0);
        // The outgoing effect may be gone before the incoming one, so it is looked at only while
        // it exists.
        if (outgoing) {
            EXPECT_EQ(outgoing->xOffset(), 0.0);
        }
        test::spin(5);
    }
    EXPECT_FALSE(incoming) << "the fade ends";
}

TEST_F(OnboardingFixture, ASecondQuickStepKeepsTheLeavingScreenFading) {
    OnboardingView view(*session, *store, services());
    view.resize(900, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.state().getStarted();
    // Part way into the agent-tool screen's slide-in, the next step.
    test::spin(100);
    // Turns null when the view deletes the leaving screen, which both ends the loop below and
    // proves that the screen was removed.
    QPointer<QWidget> leaving = view.currentScreen();
    ASSERT_TRUE(qobject_cast<AgentToolScreen*>(leaving.data()));
    view.state().skipAgentTools();
    qreal last = 1.0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (leaving && elapsed.elapsed() < 3000) {
        auto* fade = qobject_cast<RevealEffect*>(leaving->graphicsEffect());
        ASSERT_TRUE(fade) << "the leaving screen is drawn whole again after " << elapsed.elapsed() << " ms";
        // Opacity may only fall. If the second step started the fade afresh, a value such as 0.6
        // would jump back towards 1.0 and fail here.
        EXPECT_LE(fade->opacity(), last);
        last = fade->opacity();
        test::spin(5);
    }
    EXPECT_FALSE(leaving) << "the leaving screen goes";
}

// The adapter's installer is the whole program's. The detail sheet, opened
// while another screen's install runs, shows it running, and closing the
// sheet leaves that install running; an install the sheet started itself
// ends with the sheet.
TEST_F(OnboardingFixture, ClosingTheDetailSheetEndsOnlyTheInstallItStarted) {
    const QString home = QDir::homePath();
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", "/usr/bin:/bin");
    test::writeTool(home + "/.local/bin/claude");
    // The script notes its process id and then turns into sleep through exec, which keeps the same
    // id. The noted number therefore stands for the running install itself and not for a shell
    // around it.
    test::writeTool(home + "/.local/bin/npm",
                    "case \"$1\" in install) echo \"$$\" >> \"$HOME/npm-pids\"; exec sleep 300 ;; esac\n");
    QFile::remove(home + "/npm-pids");
    const auto pids = [&] { return test::fileLines(home + "/npm-pids"); };
    // The list's value() gives an empty string for a line that is not there, and that counts as
    // not running.
    const auto running = [](const QString& pid) {
        return !pid.isEmpty() && !test::processEnded(pid.toLongLong());
    };
    // Cancelling may take the installer's whole grace period before the process is gone, so the
    // limit is that period plus five seconds.
    const int grace = AdapterInstaller::kCancelGraceMs + 5000;

    // The card inspector's set-up sheet starts the install.
    HarnessSetupSheet inspectorSheet(HarnessDefinition::claudeCode(), {}, *store);
    inspectorSheet.show();
    QTest::mouseClick(inspectorSheet.details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pids().size() == 1; }, 20000));

    OnboardingView view(*session, *store, services());
    view.resize(1000, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.state().getStarted();
    ASSERT_TRUE(waitUntil([&] { return !view.isTransitioning(); }));
    auto* tools = qobject_cast<AgentToolScreen*>(view.currentScreen());
    ASSERT_TRUE(tools);
    // Waits for the card and its content, since the sheet does not build them within the click. It
    // returns the result so that the caller can ASSERT on it.
    const auto openDetail = [&] {
        QTest::mouseClick(tools->tiles()->tile(HarnessDefinition::claudeCode().id), Qt::LeftButton);
        return waitUntil([&] { return view.detailSheet()->card() && view.detailContent(); });
    };
    ASSERT_TRUE(openDetail());
    HarnessDetailContent* detail = view.detailContent();
    EXPECT_TRUE(detail->installingRow()->isVisibleTo(detail)) << "the install under way shows";
    // The view has its own installer object, which shows the shared install but knows that it did
    // not start it. That difference decides what closing the sheet may stop.
    EXPECT_FALSE(view.adapterInstaller()->startedTheRunningInstall());

    view.detailSheet()->dismiss();
    // Gives a wrongly sent cancel time to reach the process before it is checked.
    test::spin(500);
    EXPECT_TRUE(running(pids().value(0))) << "closing the sheet ended another screen's install";
    EXPECT_EQ(inspectorSheet.installer()->phase().kind, AdapterInstaller::Phase::Kind::installing);
    EXPECT_TRUE(inspectorSheet.details()->installingRow()->isVisibleTo(&inspectorSheet));
    inspectorSheet.installer()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !running(pids().value(0)); }, grace));
    // The old card has to be gone before the sheet is opened again, or openDetail would be
    // satisfied with the one still closing.
    ASSERT_TRUE(waitUntil([&] { return !view.detailSheet()->card(); }, 5000));

    // The sheet's own install ends with it.
    ASSERT_TRUE(openDetail());
    // The reopened sheet has new content, so the earlier pointer must not be used any longer.
    detail = view.detailContent();
    ASSERT_TRUE(detail->installButton()->isVisibleTo(detail));
    QTest::mouseClick(detail->installButton(), Qt::LeftButton);
    // A second line in the file shows that a new process was started by this sheet.
    ASSERT_TRUE(waitUntil([&] { return pids().size() == 2; }, 20000));
    view.detailSheet()->dismiss();
    EXPECT_TRUE(waitUntil([&] { return !running(pids().value(1)); }, grace));
    // The inspector's installer follows the shared install too, so it must be back at idle after
    // the sheet's install was ended.
    EXPECT_EQ(inspectorSheet.installer()->phase().kind, AdapterInstaller::Phase::Kind::idle);
    qputenv("PATH", savedPath);
}
