// The main window's top bar in the states a person meets it in, pictured in
// both appearances: a meeting scan running, and the signed-in avatar under
// the pointer.
#include "ShellFixture.h"

#include "meetings/GranolaAuth.h"
#include "platform/Clock.h"
#include "support/HttpTestServer.h"
#include "support/TestUtil.h"
#include "store/StoreTestSupport.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardListView.h"
#include "ui/board/CardView.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/board/ScanningOverlay.h"
#include "ui/components/InteractiveButton.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/ProfileAvatar.h"

#include <QCoroTask>
#include <QGraphicsOpacityEffect>
#include <QLabel>

using namespace vantle;
using namespace vantle::test;

namespace {

class ShellScreens : public ShellFixture, public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Appearance::shared().setScheme(GetParam());
    }
    void TearDown() override { qunsetenv("VANTLE_SERVICE_URL"); }

    // The top bar's trailing end, where the scan button and the avatar sit.
    static QImage topBarEnd(QWidget& window, AppShellView& shell) {
        QWidget* profile = shell.profileButton();
        const QPoint corner = profile->mapTo(&window, QPoint(profile->width(), profile->height()));
        const QRect area(corner.x() - 360, 0, 360 + 16, corner.y() + 14);
        return window.grab().toImage().copy(area & window.rect());
    }
};

} // namespace

// "Get tasks" pressed with Granola connected: while the meetings service has
// not answered, the top bar says "Scanning…" and the board is veiled with its
// notice. The Inbox suggestion that shone once when it came does not shine
// again for the scan.
TEST_P(ShellScreens, TheTopBarAndTheBoardWhileAScanRuns) {
    HttpTestServer service;
    service.setHandler([](const HttpTestServer::Request&) {
        return HttpTestServer::reply(200, "[]", {{"Content-Type", "application/json"}});
    });
    service.hold();
    qputenv("VANTLE_SERVICE_URL", service.baseUrl().toUtf8());
    GranolaAuth::shared().saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, Clock::now()});

    Card suggestion = makeCard("S1", store->inboxColumn()->id);
    suggestion.title = QStringLiteral("Send the pricing draft to Dana before Friday");
    suggestion.source = CardSource::granola;
    suggestion.topicKey = QStringLiteral("Pricing review");
    ASSERT_TRUE(store->addCard(suggestion));

    auto window = showMainWindow({1400, 820});
    // The window's start looked for a stored connection in the keychain.
    store->setGranolaConnected(true);
    AppShellView* shell = window->shell();
    auto* scan = qobject_cast<ScanMeetingsButton*>(shell->scanButton());
    ASSERT_TRUE(scan);
    auto* board = qobject_cast<BoardView*>(shell->currentContent());
    ASSERT_TRUE(board);
    CardListView* inbox = board->columnView(store->inboxColumn()->id)->list();
    ASSERT_TRUE(waitUntil([&] {
        const CardTileState* shine = inbox->stateOf("S1");
        return shine && shine->hasShimmered() && inbox->tileFor("S1") && !inbox->tileFor("S1")->isShining();
    }, 5000)) << "the suggestion's one shine never ended";
    ASSERT_TRUE(waitUntil([&] { return scan->captionLabel()->text() == "Get tasks"; }))
        << scan->captionLabel()->text().toStdString();

    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() == 1; }));
    ASSERT_TRUE(store->isScanningGranola());
    EXPECT_EQ(scan->captionLabel()->text(), QString::fromUtf8("Scanning\u2026"));
    EXPECT_FALSE(scan->isEnabled()) << "a second scan can be started";
    ScanningOverlay* overlay = board->scanningOverlay();
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    ASSERT_TRUE(fade);
    ASSERT_TRUE(waitUntil([&] { return overlay->isVisible() && fade->opacity() == 1.0; }));
    EXPECT_FALSE(inbox->tileFor("S1")->isShining()) << "the shine came again with the scan";
    // The spinners turn for as long as the scan runs: the picture is taken
    // once the veil is in, not once nothing moves.
    EXPECT_TRUE(window->grab().toImage().save(screenshotPath("main", "scanning")));

    service.release();
    ASSERT_TRUE(waitUntil([&] { return !store->isScanningGranola(); }, 10000));
    EXPECT_EQ(scan->captionLabel()->text(), "Get tasks");
    EXPECT_TRUE(waitUntil([&] { return !overlay->isVisible(); }));
}

// Signed in, the avatar is the initial on a lime disc; the pointer moved
// onto it brings its ring up to full strength.
TEST_P(ShellScreens, TheSignedInAvatarUnderThePointer) {
    session->setAccessToken(QStringLiteral("access-1"));
    session->setRefreshToken(QStringLiteral("refresh-1"));
    session->setUserId(QStringLiteral("user-1"));
    session->setDisplayName(QStringLiteral("ada lovelace"));
    session->setEmail(QStringLiteral("ada@example.com"));
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    ProfileAvatar* avatar = shell->avatar();
    ASSERT_TRUE(avatar);
    ASSERT_TRUE(waitUntil([&] { return avatar->isSignedIn(); }));
    const QImage resting = topBarEnd(*window, *shell);

    // Into the window, then onto the avatar, as a hand moves the pointer.
    QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() / 2));
    QTest::mouseMove(window.get(), avatar->mapTo(window.get(), avatar->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return avatar->isHovered() && avatar->ringOpacity() == 1.0; }, 2000));
    const QImage hovered = topBarEnd(*window, *shell);
    EXPECT_NE(hovered, resting) << "the ring did not change under the pointer";
    EXPECT_TRUE(resting.save(screenshotPath("main-top-bar", "signed-in")));
    EXPECT_TRUE(hovered.save(screenshotPath("main-top-bar", "signed-in-hover")));
}

INSTANTIATE_TEST_SUITE_P(Appearances, ShellScreens, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });
