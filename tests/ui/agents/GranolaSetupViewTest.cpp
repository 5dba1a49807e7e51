// The Granola set-up screen on screen: signing in, connecting, cancelling,
// disconnecting and the display name.
#include "SetupPage.h"

#include "account/FakeKeychain.h"
#include "account/UserSession.h"
#include "meetings/GranolaAuth.h"
#include "meetings/GranolaAuthError.h"
#include "platform/Defaults.h"
#include "support/TestUtil.h"
#include "ui/agents/GranolaSetupView.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/StyledButton.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::SetupPage;
using vantle::test::shoot;
using vantle::test::shownInWindow;

namespace {

class GranolaSetup : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook();
        // The defaults outlast a single test, so a name or token left by an earlier one would
        // change what the view and the board start with.
        Defaults::standard().remove(GranolaSetupState::kDisplayNameKey);
        Defaults::standard().remove(GranolaAuth::tokenDefaultsKey());
        // The board learns of a connection from the stored token, as it does
        // with Granola's own authorization.
        store = test::storeWithServer(false, "token-1",
                                      [] { return Defaults::standard().string(GranolaAuth::tokenDefaultsKey()).has_value(); });
        session = std::make_unique<UserSession>(KeychainStore(keychain, "vantle"), Defaults::standard());
    }
    // Without these values the view offers only the sign-in button, so a test that presses Connect
    // Granola has to call this before it builds the view.
    void signIn() {
        session->setAccessToken("access-1");
        session->setRefreshToken("refresh-1");
        session->setUserId("user-1");
    }
    // The view works on the fixture's store and session. Pages are locals of the test body and so
    // are gone before those members are destroyed.
    GranolaSetupView* make(SetupPage& page) {
        auto* view = page.hold(new GranolaSetupView(
            *session, *store, {}, [this] { ++signIns; }, [this] { ++scans; }));
        // The coroutine reaches the fixture through the lambda's own capture, so the function
        // stored here has to outlive an attempt that is still suspended.
        view->setConnect([this]() -> QCoro::Task<void> {
            // Counted before the first wait, so a test can check the number directly after the
            // click.
            ++connects;
            QTimer timer;
            timer.setSingleShot(true);
            // The attempt stays open for 600 ms even when nothing holds it, which leaves time to
            // check the connecting state.
            timer.start(600);
            co_await timer;
            // Held while a picture of the connecting screen is taken.
            while (holdConnect) {
                // A single-shot timer stops once it fires, so each round starts it again. The flag
                // is read about every 20 ms while the event loop goes on painting.
                timer.start(20);
                co_await timer;
            }
            // Read only after the wait. The exception leaves through the task to whoever awaits
            // it, and the token below is then not written.
            if (connectFailure)
                throw *connectFailure;
            // The only trace of a success is this stored value. The check handed to
            // storeWithServer asks whether the key is there, not what it contains.
            Defaults::standard().setString(GranolaAuth::tokenDefaultsKey(), "{\"access_token\":\"a\"}");
        });
        return view;
    }

    // Declared first and therefore destroyed last, after the session that was built over it.
    test::FakeKeychain keychain;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<UserSession> session;
    // Empty means the attempt succeeds. A value stays in force for later attempts until a test
    // replaces it.
    std::optional<GranolaAuthError> connectFailure;
    int signIns = 0;
    int scans = 0;
    int connects = 0;
    bool holdConnect = false;
};

TEST_F(GranolaSetup, SignedOutAndNotConnectedOffersOnlySignIn) {
    SetupPage page(QSize(640, 620));
    GranolaSetupView* view = make(page);
    page.show();
    EXPECT_TRUE(shownInWindow(view->signInButton()));
    EXPECT_FALSE(shownInWindow(view->connectButton()));
    EXPECT_FALSE(shownInWindow(view->getTasksButton()));
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Not connected");
    // The callback only counts, so the view is still signed out for the second half of the test.
    QTest::mouseClick(view->signInButton(), Qt::LeftButton);
    EXPECT_EQ(signIns, 1);
    shoot(&page, "granola-setup", "signed-out");

    // A stored token shows the connected actions even signed out.
    store->setGranolaConnected(true);
    EXPECT_TRUE(shownInWindow(view->getTasksButton()));
    EXPECT_TRUE(shownInWindow(view->disconnectButton()));
    EXPECT_FALSE(shownInWindow(view->signInButton()));
    // Signed out, the hint speaks of recent meetings; the signed-in test below expects "your
    // action items" instead.
    EXPECT_EQ(view->hintLabel()->fullText(), "Connected. Tap Get tasks to import action items from recent meetings.");
    QTest::mouseClick(view->getTasksButton(), Qt::LeftButton);
    EXPECT_EQ(scans, 1);
}

TEST_F(GranolaSetup, ConnectingShowsProgressThenConnects) {
    signIn();
    SetupPage page(QSize(640, 620));
    GranolaSetupView* view = make(page);
    page.show();
    ASSERT_TRUE(shownInWindow(view->connectButton()));
    shoot(&page, "granola-setup", "not-connected");
    // Set before the click, so that the attempt cannot finish while the checks and the picture are
    // under way.
    holdConnect = true;
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Connecting\u2026");
    EXPECT_EQ(view->hintLabel()->fullText(), "Opening browser\u2026");
    EXPECT_TRUE(view->statusHeader()->spinner()->isVisible());
    EXPECT_FALSE(view->connectButton()->isEnabled());
    EXPECT_TRUE(view->openGranolaButton()->isEnabled());
    // The button is disabled by now, so a second click must not start a second attempt: the count
    // stays at 1.
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    EXPECT_EQ(connects, 1);
    shoot(&page, "granola-setup", "connecting");
    // Checked again because a picture taken after the attempt had ended would show the wrong
    // state.
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Connecting\u2026") << "pictured after it";
    holdConnect = false;

    // Both the board's flag and the header have to arrive; waiting for one alone could let the
    // checks below run too early.
    ASSERT_TRUE(test::waitUntil([&] {
        return store->granolaConnected() && view->statusHeader()->statusLabel()->fullText() == "Connected";
    }, 10000));
    // The integrations' refresh that follows confirms the stored token.
    test::spin(500);
    EXPECT_TRUE(store->granolaConnected());
    EXPECT_EQ(view->hintLabel()->fullText(), "Connected. Tap Get tasks to import your action items.");
    EXPECT_TRUE(shownInWindow(view->getTasksButton()));
    EXPECT_FALSE(view->statusHeader()->spinner()->isVisible());
    shoot(&page, "granola-setup", "connected");
}

TEST_F(GranolaSetup, ACancelledAttemptIsSilentAndAFailedOneSaysWhy) {
    signIn();
    SetupPage page(QSize(640, 620));
    GranolaSetupView* view = make(page);
    page.show();

    // A cancelled attempt puts back the idle status and hint, as if Connect had not been pressed.
    connectFailure = GranolaAuthError::oauthCancelled();
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    // The button is disabled for as long as an attempt runs, so its being enabled again marks the
    // end of this one.
    ASSERT_TRUE(test::waitUntil([&] { return view->connectButton()->isEnabled(); }));
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Not connected");
    EXPECT_EQ(view->hintLabel()->fullText(), "Tap Connect Granola to link your account.");
    EXPECT_FALSE(store->toast());

    // The same view is used again, which also shows that the cancelled attempt left it able to
    // start another.
    connectFailure = GranolaAuthError::tokenExchangeFailed("invalid_grant");
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return view->connectButton()->isEnabled(); }));
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Connection failed");
    EXPECT_EQ(view->statusHeader()->tone(), SetupStatusTone::warning);
    // The hint joins a fixed opening with the reason given to the error, here "invalid_grant". The
    // failure is told on this screen, so no toast is expected.
    EXPECT_EQ(view->hintLabel()->fullText(), "Token exchange failed: invalid_grant");
    EXPECT_FALSE(store->granolaConnected());
    EXPECT_FALSE(store->toast());
    shoot(&page, "granola-setup", "failed");
}

// "Connecting…" offers Cancel, which takes the keys from Connect Granola;
// Return on it or Escape ends the attempt at once (the browser's wait is
// ended), and what the attempt brings back later is dropped.
TEST_F(GranolaSetup, CancelOrEscapeEndsConnectingAndTheLateAnswerIsDropped) {
    // The Return presses below depend on this: outside a dialog a Qt button answers Space by
    // itself, but not Return.
    ButtonReturnKey::install(); // as the program has it
    signIn();
    // Each round has its own page and view. The late answer stores no token, so the second round
    // starts as unconnected as the first.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return on Cancel" : "Escape");
        SetupPage page(QSize(640, 620));
        GranolaSetupView* view = make(page);
        int cancels = 0;
        view->setCancelConnect([&cancels] { ++cancels; });
        // An attempt that answers after all, late, with a success: when the
        // test lets it.
        QTimer answer;
        answer.setSingleShot(true);
        // The timer must already be running when the coroutine awaits it. A minute is far longer
        // than the round needs, so it fires only when restarted below.
        answer.start(60000);
        view->setConnect([this, &answer]() -> QCoro::Task<void> {
            ++connects;
            co_await answer;
        });
        page.show();
        page.activateWindow();
        // A widget reports focus only in an active window, so the focus checks would fail without
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        EXPECT_FALSE(shownInWindow(view->cancelButton()));
        // The keys moved there by Tab.
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        // The limit of 20 turns an unreachable button into a failed assertion instead of an
        // endless loop. With nothing focused, the key goes to the page itself.
        for (int tabs = 0; tabs < 20 && !view->connectButton()->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &page, Qt::Key_Tab);
        ASSERT_TRUE(view->connectButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Connecting\u2026");
        ASSERT_TRUE(shownInWindow(view->cancelButton()));
        EXPECT_EQ(qobject_cast<StyledButton*>(view->cancelButton())->text(), "Cancel");
        // The same screen as "connecting", which the gallery already shows.
        EXPECT_TRUE(view->cancelButton()->hasFocus()) << "the keys did not move to Cancel";

        QTest::keyClick(QApplication::focusWidget(), key);
        // Either key calls the cancel hook exactly once, and the idle state is back without any
        // waiting.
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Not connected");
        EXPECT_EQ(view->hintLabel()->fullText(), "Tap Connect Granola to link your account.");
        EXPECT_FALSE(shownInWindow(view->cancelButton()));
        EXPECT_TRUE(view->connectButton()->isEnabled());
        EXPECT_TRUE(view->connectButton()->hasFocus()) << "the keys did not come back to Connect Granola";
        // Restarted with 0, the timer fires on the next turn of the event loop and the abandoned
        // attempt returns its success. If that were still accepted, the status would leave "Not
        // connected" during the 300 ms.
        answer.start(0);
        test::spin(300);
        EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Not connected");
        EXPECT_FALSE(store->granolaConnected());
    }
}

TEST_F(GranolaSetup, DisconnectingDeletesOnlyAfterADestructiveConfirmation) {
    // Token and name are both stored before the view is made: the name has to appear in its field,
    // and both have to be there for their removal to be seen.
    Defaults::standard().setString(GranolaAuth::tokenDefaultsKey(), "{\"access_token\":\"a\"}");
    Defaults::standard().setString(GranolaSetupState::kDisplayNameKey, "Ann");
    store->setGranolaConnected(true);
    SetupPage page(QSize(640, 620));
    GranolaSetupView* view = make(page);
    page.show();
    EXPECT_EQ(view->nameField()->text(), "Ann");

    QTest::mouseClick(view->disconnectButton(), Qt::LeftButton);
    ASSERT_TRUE(store->confirmRequest());
    EXPECT_TRUE(store->confirmRequest()->isDestructive);
    EXPECT_EQ(store->confirmRequest()->confirmLabel, "Disconnect");
    // Nothing happens until the user answers; Cancel keeps everything.
    EXPECT_TRUE(store->granolaConnected());
    // Clearing the request without running its action is what answering Cancel amounts to.
    store->setConfirmRequest(std::nullopt);
    EXPECT_TRUE(store->granolaConnected());
    EXPECT_TRUE(Defaults::standard().string(GranolaAuth::tokenDefaultsKey()));

    QTest::mouseClick(view->disconnectButton(), Qt::LeftButton);
    ASSERT_TRUE(store->confirmRequest());
    // The action is copied out first, because clearing the request destroys the one stored inside
    // it.
    const std::function<void()> confirm = store->confirmRequest()->action;
    store->setConfirmRequest(std::nullopt);
    confirm();
    EXPECT_FALSE(store->granolaConnected());
    EXPECT_FALSE(Defaults::standard().string(GranolaAuth::tokenDefaultsKey()));
    EXPECT_FALSE(Defaults::standard().string(GranolaSetupState::kDisplayNameKey));
    EXPECT_EQ(view->statusHeader()->statusLabel()->fullText(), "Not connected");
    // The field keeps what was typed; saving stores it again.
    EXPECT_EQ(view->nameField()->text(), "Ann");
    // Disconnecting removed the stored name, so finding "Ann" again shows that saving takes it
    // from the field.
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_EQ(Defaults::standard().string(GranolaSetupState::kDisplayNameKey), "Ann");
}

TEST_F(GranolaSetup, ReturnInABlankFieldRemovesTheNameAndStillConfirms) {
    Defaults::standard().setString(GranolaSetupState::kDisplayNameKey, "Ann");
    SetupPage page(QSize(640, 620));
    GranolaSetupView* view = make(page);
    page.show();
    EXPECT_TRUE(shownInWindow(view->saveButton()));
    shoot(&page, "granola-setup", "name-save");
    // Spaces and a tab count as blank: Save disappears, but Return still submits the field.
    view->nameField()->setText("  \t");
    EXPECT_FALSE(shownInWindow(view->saveButton()));
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    // A blank name removes the key instead of storing an empty string, while the field keeps the
    // typed whitespace.
    EXPECT_FALSE(Defaults::standard().string(GranolaSetupState::kDisplayNameKey));
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, "Display name saved");
    EXPECT_EQ(view->nameField()->text(), "  \t");

    view->nameField()->setText(" Ann Lee ");
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    // Only the outer spaces are trimmed; the one between the words stays.
    EXPECT_EQ(Defaults::standard().string(GranolaSetupState::kDisplayNameKey), "Ann Lee");

    // The field in the rounded-border style, as tall as "Save" beside it,
    // in either appearance.
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        // Gives the view time to take on the new colours before its pixels are examined.
        test::spin(30);
        // The faults are joined into one string, so a failure prints what is wrong and not just a
        // count.
        EXPECT_EQ(test::roundedFieldFaults(view->nameField(), &page).join(", ").toStdString(), "");
        EXPECT_EQ(view->nameField()->height(), view->saveButton()->height());
        EXPECT_LE(view->nameField()->width(), 240);
    }
}

} // namespace
