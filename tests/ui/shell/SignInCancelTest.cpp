// The browser sign-in's wait ends by its Cancel (Return on it) or Escape, on
// the profile and in the first run: the screen comes back at once, the
// attempt's state is dropped, and the browser's late callback is refused
// with nothing stored.
#include "ShellFixture.h"

#include "platform/WebAuthSession.h"
#include "support/TestUtil.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/StyledButton.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/SignInScreen.h"
#include "ui/profile/ProfileOverviewSection.h"
#include "ui/profile/ProfileView.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/AuthLoadingView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"

#include <QApplication>
#include <QTest>
#include <QUrlQuery>

using namespace vantle;
using namespace vantle::test;

namespace {

// Runs each test once per key against a real main window. showMain opens it on the shell or on the
// first run; a click on a sign-in button then hands the attempt's address to the opener set in
// SetUp, which keeps it in `opened` and starts no browser. endTheWait has to follow that click,
// since it checks the address and presses the key. lateCallback builds the browser's answer from
// the same address, and the session must still be signed out after it.
class SignInCancel : public ShellFixture, public ::testing::WithParamInterface<Qt::Key> {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ButtonReturnKey::install(); // as the program has it
        // showMain dereferences this, so it has to exist before a window is built.
        commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
        // The service's page is never loaded: the browser only notes it.
        qputenv("VANTLE_SERVICE_URL", "http://127.0.0.1:9");
        WebAuthSession::setBrowserOpener([this](const QUrl& url) {
            opened = url;
            return true;
        });
    }
    void TearDown() override {
        // The opener captured this fixture; left in place, a later sign-in would write to an
        // `opened` that is gone.
        WebAuthSession::setBrowserOpener({});
        qunsetenv("VANTLE_SERVICE_URL");
    }

    void showMain(bool onboarded) {
        // Set before the window is built: the tests expect the first run's view as its central
        // widget when this is false.
        session->setOnboardingCompleted(onboarded);
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and endTheWait sends its
        // key there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Hidden waits may be in the tree too, so only a visible one counts; null means that none
    // shows, which the tests also use to see it leave.
    AuthLoadingView* shownWait() const {
        for (AuthLoadingView* wait : window->findChildren<AuthLoadingView*>())
            if (wait->isVisible())
                return wait;
        return nullptr;
    }
    // The wait shows, with the keys on its Cancel; then the key under test
    // ends it: Return on Cancel, or Escape.
    void endTheWait() {
        ASSERT_TRUE(waitUntil([&] { return shownWait() != nullptr; })) << "no wait shown";
        AuthLoadingView* wait = shownWait();
        ASSERT_EQ(wait->cancelButton()->text(), "Cancel");
        ASSERT_TRUE(waitUntil([&] { return wait->cancelButton()->hasFocus(); })) << "Cancel has not the keys";
        ASSERT_FALSE(opened.isEmpty()) << "the browser was not opened";
        // Sent to whatever holds the focus, not to the button by name, so the key takes the route
        // a person's key would.
        QTest::keyClick(QApplication::focusWidget(), GetParam());
        QApplication::processEvents();
    }
    // The browser answers after all, with the attempt's own state.
    bool lateCallback() const {
        // Taken from the opened address, so a refusal cannot come from a state that never matched.
        const QString state = QUrlQuery(opened).queryItemValue(QStringLiteral("state"));
        // arg() fills only the lowest-numbered marker, here %1, so the %40 in the email stays and
        // reads as @. A second arg() would overwrite it.
        return WebAuthSession::deliverCallback(QUrl(QStringLiteral(
            "vantle://auth-callback?state=%1&access_token=at-1&refresh_token=rt-1&user_id=u-1&email=a%40b.org")
                                                       .arg(state)));
    }

    QUrl opened;
    // Declared here, so it is destroyed before the inherited context and commands it was built on.
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_P(SignInCancel, TheProfilesWaitEndsAndTheLateCallbackIsRefused) {
    showMain(true);
    // An ASSERT in a helper leaves only that helper, so the test has to stop itself.
    ASSERT_FALSE(HasFatalFailure());
    state->openProfile(AppShellState::ProfileRoute::overview);
    QApplication::processEvents();
    auto* profile = window->findChild<ProfileView*>();
    ASSERT_TRUE(profile);
    auto* overview = qobject_cast<ProfileOverviewSection*>(profile->pane());
    ASSERT_TRUE(overview);
    QTest::mouseClick(overview->signInButton(), Qt::LeftButton);
    endTheWait();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(profile->navigation().isSigningIn());
    EXPECT_TRUE(waitUntil([&] { return shownWait() == nullptr; })) << "the wait stayed";
    EXPECT_FALSE(lateCallback()) << "the attempt still waited";
    // Time for a store that comes after the refusal to show up in the session.
    spin(100);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(session->accessToken().has_value());
}

TEST_P(SignInCancel, TheFirstRunsWaitEndsOnTheSignInScreenAndTheLateCallbackIsRefused) {
    showMain(false);
    ASSERT_FALSE(HasFatalFailure());
    auto* onboarding = qobject_cast<OnboardingView*>(window->centralWidget());
    ASSERT_TRUE(onboarding);
    OnboardingState& flow = onboarding->state();
    flow.getStarted();
    flow.skipAgentTools();
    ASSERT_TRUE(waitUntil([&] { return flow.flow().shortcutsReady(); }, 5000));
    flow.continueFromShortcuts();
    ASSERT_TRUE(waitUntil([&] { return flow.signInShortcutsArmed(); }, 2000));
    auto* screen = qobject_cast<SignInScreen*>(onboarding->currentScreen());
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(flow.isAuthenticating());
    endTheWait();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(flow.isAuthenticating());
    // The current screen is looked up anew on each poll; the `screen` pointer from before the wait
    // may no longer be the one shown.
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<SignInScreen*>(onboarding->currentScreen()) != nullptr; }))
        << "the sign-in screen did not come back";
    EXPECT_FALSE(flow.flow().errorMessage().has_value()) << "a cancel is no failure";
    EXPECT_FALSE(lateCallback()) << "the attempt still waited";
    spin(100);
    EXPECT_FALSE(session->isSignedIn());
    // Ending the wait must not count as finishing the first run.
    EXPECT_FALSE(session->onboardingCompleted());
}

// The names must differ within the suite: a third key would also be called "Escape" here and
// clash.
INSTANTIATE_TEST_SUITE_P(Keys, SignInCancel, ::testing::Values(Qt::Key_Return, Qt::Key_Escape),
                         [](const auto& info) { return info.param == Qt::Key_Return ? "Return" : "Escape"; });
