/*
 * Drives a ConfirmOverlay with simulated mouse and key input and checks that a request's action
 * runs only on confirmation, and then once. Requests go in through the BoardStore: a test stores
 * one with ask(), waits in waitShown() until the card is fully in, sends input, then reads the
 * outcome from the store, the overlay and the counters the action writes. The last test needs
 * neither store nor window and compares the colours of bare buttons with the theme.
 */
#include "ComponentTestSupport.h"

#include "store/BoardStore.h"
#include "support/TestUtil.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/StyledButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;

namespace {

class Confirmation : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        window.resize(640, 420);
        // Added before show(), because Qt leaves a child hidden when it is added to a parent that
        // is already visible.
        behind = new StyledButton(ButtonStyle::primary(), QStringLiteral("Delete card"), &window);
        behind->setGeometry(12, 12, 120, 32);
        overlay = new ConfirmOverlay(&window, store);
        window.show();
        // click() needs the native window behind windowHandle(), so a window that never appears
        // ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Asks for confirmation; the action counts its runs and checks that the
    // request was cleared before it ran.
    ConfirmRequest ask(const QString& title, std::optional<QString> message = std::nullopt, bool destructive = true) {
        ConfirmRequest request;
        request.title = title;
        request.message = std::move(message);
        request.confirmLabel = QStringLiteral("Delete");
        request.isDestructive = destructive;
        request.action = [this] {
            ++runs;
            // Read while the action runs: after the key or click has returned, the store would
            // look empty whichever came first, the clearing or the action.
            clearedBeforeRun = !store.confirmRequest().has_value();
        };
        store.setConfirmRequest(request);
        return request;
    }
    // Progress is a floating-point value, so 0.999 counts as finished. Card and backdrop are both
    // awaited, as either may end last.
    void waitShown() {
        ASSERT_TRUE(test::waitUntil([&] { return overlay->cardProgress() >= 0.999 && overlay->backdropProgress() >= 0.999; }, 3000));
    }
    // Sent to the window rather than to a widget, so Qt picks the receiver by position and
    // whatever lies on top gets the click.
    void click(QPoint inWindow) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow); }
    // Falls back to the card when no widget has focus, since a key click needs a widget to go to.
    QWidget* focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : overlay->card(); }

    // Declared before the window: members are destroyed in reverse order, so the widgets in the
    // window go before the store they use.
    BoardStore store{true, BoardStoreServices{}};
    Backdrop window;
    StyledButton* behind = nullptr;
    ConfirmOverlay* overlay = nullptr;
    int runs = 0;
    bool clearedBeforeRun = false;
};

TEST_F(Confirmation, WithoutARequestTheContentIsUntouched) {
    QSignalSpy clicked(behind, &QAbstractButton::clicked);
    EXPECT_FALSE(overlay->isVisible());
    click(behind->mapTo(&window, behind->rect().center()));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Confirmation, ReturnConfirmsOnceAfterClearingTheRequest) {
    ask(QStringLiteral("Delete this card?"));
    waitShown();
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clearedBeforeRun);
    EXPECT_FALSE(store.confirmRequest().has_value());
    // A second Return while the card fades out runs nothing.
    QTest::keyClick(focused(), Qt::Key_Return);
    // Qt treats Enter as a different key from Return, and here it goes to the overlay itself
    // instead of the focused widget.
    QTest::keyClick(overlay, Qt::Key_Enter);
    EXPECT_EQ(runs, 1);
}

TEST_F(Confirmation, TheConfirmButtonRunsTheActionOnce) {
    ask(QStringLiteral("Delete this card?"));
    waitShown();
    QAbstractButton* confirm = overlay->confirmButton();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    // Goes straight to the button, so the second click arrives even though the request is already
    // gone.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clearedBeforeRun);
}

TEST_F(Confirmation, EscapeCancelAndOutsideClickNeverRunTheAction) {
    enum class Way { escape, cancelButton, outsideClick };
    for (Way way : {Way::escape, Way::cancelButton, Way::outsideClick}) {
        ask(QStringLiteral("Merge tags?"));
        waitShown();
        switch (way) {
        case Way::escape:
            QTest::keyClick(focused(), Qt::Key_Escape);
            break;
        case Way::cancelButton:
            QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton, {}, overlay->cancelButton()->rect().center());
            break;
        case Way::outsideClick:
            click(QPoint(window.width() - 10, window.height() - 10));
            break;
        }
        EXPECT_FALSE(store.confirmRequest().has_value()) << int(way);
        EXPECT_EQ(runs, 0) << int(way);
        // The next round must start from a hidden overlay; otherwise waitShown() could be
        // satisfied by the card of this one.
        ASSERT_TRUE(test::waitUntil([&] { return !overlay->isVisible(); }, 3000));
    }
}

TEST_F(Confirmation, ClickingTheCardItselfKeepsItOpen) {
    ask(QStringLiteral("Sign out?"), QStringLiteral("You can sign in again at any time."));
    waitShown();
    click(overlay->cardGeometry().topLeft() + QPoint(20, 10));
    EXPECT_TRUE(store.confirmRequest().has_value());
}

TEST_F(Confirmation, ContentUnderTheCardIgnoresClicksAndKeys) {
    QSignalSpy clicked(behind, &QAbstractButton::clicked);
    behind->setFocus();
    ask(QStringLiteral("Delete column?"));
    waitShown();
    // Keys meant for the content go nowhere...
    QTest::keyClick(behind, Qt::Key_Space);
    // QTest hands the key to the button whatever has focus, so moving focus to the card would not
    // be enough to pass.
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(store.confirmRequest().has_value());
    // ...and a click on it lands on the catcher: it cancels, nothing else.
    click(behind->mapTo(&window, behind->rect().center()));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(store.confirmRequest().has_value());
    EXPECT_EQ(runs, 0);
    // Once the card is gone the content works again, focus back where it was.
    QTest::keyClick(behind, Qt::Key_Space);
    // No wait comes before this key: the content has to respond as soon as the request is cleared.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Confirmation, ANewRequestReplacesTheShownOneAndAnActionMayAskAgain) {
    ask(QStringLiteral("First?"));
    waitShown();
    const ConfirmRequest second = ask(QStringLiteral("Second?"));
    // Checked without waiting, so the shown card must switch within the setConfirmRequest() call.
    EXPECT_EQ(overlay->shownRequestId(), second.id);
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Second?"));

    // An action that asks a follow-up question shows it afterwards.
    ConfirmRequest followUp;
    followUp.title = QStringLiteral("Also delete its files?");
    followUp.confirmLabel = QStringLiteral("Delete");
    ConfirmRequest first;
    first.title = QStringLiteral("Delete card?");
    first.confirmLabel = QStringLiteral("Delete");
    // Stores a request from inside the confirmation. It survives only because the old request is
    // cleared before the action; clearing afterwards would wipe out the follow-up.
    first.action = [&] { store.setConfirmRequest(followUp); };
    store.setConfirmRequest(first);
    waitShown();
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(overlay->shownRequestId(), followUp.id);
    // Visibility is part of the condition because the first card's closing must not hide the
    // follow-up.
    ASSERT_TRUE(test::waitUntil([&] { return overlay->isVisible() && overlay->cardProgress() >= 0.999; }, 3000));
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Also delete its files?"));
}

TEST_F(Confirmation, CardTextsArePlainAndTheCardKeepsItsWidthRange) {
    // With QLabel's default format these tags would be detected as rich text and vanish into bold
    // type; plain text shows them as typed.
    ask(QStringLiteral("<b>Delete</b> tag?"));
    waitShown();
    EXPECT_EQ(overlay->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(overlay->messageLabel(), nullptr); // no message, no text
    EXPECT_EQ(overlay->cardGeometry().width(), ConfirmOverlay::kMinimumCardWidth);

    const QString longText = QStringLiteral("This removes the column and moves every one of its cards to the first "
                                            "column of the board; nothing is deleted.");
    ask(QStringLiteral("Delete the column “This Week” and move its cards?"), longText);
    waitShown();
    ASSERT_NE(overlay->messageLabel(), nullptr);
    EXPECT_EQ(overlay->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(overlay->cardGeometry().width(), ConfirmOverlay::kMaximumCardWidth);
    // The message wraps onto several lines and is not cut.
    const int line = overlay->messageLabel()->fontMetrics().height();
    // With a line height of 16, for example, the label must be at least 48 tall.
    EXPECT_GE(overlay->messageLabel()->height(), 3 * line);
}

TEST(ConfirmButtonLook, RedWithWhiteWhenDestructiveLimeWithDarkOtherwise) {
    // The scheme is shared by the whole program, so it is set here rather than left to whichever
    // test ran before.
    test::setUpLook(ColorScheme::light);
    const ConfirmButton destructive(QStringLiteral("Delete"), true);
    const ConfirmButton plain(QStringLiteral("Merge"), false);
    EXPECT_EQ(destructive.fillColor(), Theme::dangerFill().resolved());
    EXPECT_EQ(destructive.textColor(), QColor(Qt::white));
    EXPECT_EQ(plain.fillColor(), Theme::accentLime().resolved());
    EXPECT_EQ(plain.textColor(), Theme::onAccent().resolved());
    EXPECT_GE(plain.sizeHint().height(), ConfirmButton::kMinimumHeight);
}

} // namespace
