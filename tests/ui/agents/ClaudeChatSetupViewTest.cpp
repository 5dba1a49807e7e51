// The Claude chat set-up screen on screen: the card that follows sign-in and
// cloud access, and the one token it creates.
#include "SetupPage.h"

#include "account/FakeKeychain.h"
#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "support/HttpTestServer.h"
#include "support/TestUtil.h"
#include "ui/agents/ClaudeChatSetupView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::SetupPage;
using vantle::test::shoot;
using vantle::test::shownInWindow;

namespace {

// Drives the set-up screen in a real window against a local HTTP server and a session kept in a
// fake keychain. The server's address reaches the code under test through an environment variable,
// set before the session and the view are made. A test makes its view with make() and then changes
// the session or clicks; the results are read from the view, the session, the store's toast and
// the requests the server recorded.
class ClaudeChatSetup : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook();
        qputenv("VANTLE_SERVICE_URL", server.baseUrl().toUtf8());
        store = test::storeWithServer(false);
        session = std::make_unique<UserSession>(KeychainStore(keychain, "vantle"), Defaults::standard());
    }
    // The variable belongs to the whole process, so it must not outlast this test's server and
    // point a later test at a dead address.
    void TearDown() override { qunsetenv("VANTLE_SERVICE_URL"); }
    // The first test calls this while its view is already showing, so the card has to follow these
    // separate changes live.
    void signIn(bool cloud = true) {
        session->setCloudAccessEnabled(cloud);
        session->setAccessToken("access-1");
        session->setRefreshToken("refresh-1");
        session->setUserId("user-1");
    }
    // The page holds the view, while the session, the store and the counter belong to the fixture.
    // Pages are locals of the test body, so they are gone before what the view was given.
    ClaudeChatSetupView* make(SetupPage& page) {
        return page.hold(new ClaudeChatSetupView(*session, *store, {}, [this] { ++dataSync; }));
    }

    test::HttpTestServer server;
    test::FakeKeychain keychain;
    std::unique_ptr<BoardStore> store;
    // Built on the keychain above, so it must stay declared after it: members are destroyed in
    // reverse order.
    std::unique_ptr<UserSession> session;
    int dataSync = 0;
};

TEST_F(ClaudeChatSetup, TheCardFollowsSignInAndCloudAccess) {
    using Card = ClaudeChatSetupState::Card;
    // Set outright, so the first card does not hang on what the shared defaults hold.
    session->setCloudAccessEnabled(false);
    SetupPage page(QSize(640, 560));
    ClaudeChatSetupView* view = make(page);
    page.show();
    EXPECT_EQ(view->shownCard(), Card::signedOut);
    EXPECT_TRUE(shownInWindow(view->privacyNote()));
    shoot(&page, "claude-chat-setup", "signed-out");

    signIn(false);
    // Read without waiting: the card has to change within the setter calls, not on a later event.
    EXPECT_EQ(view->shownCard(), Card::needsCloudAccess);
    ASSERT_TRUE(shownInWindow(view->goToDataSyncButton()));
    EXPECT_TRUE(shownInWindow(view->privacyNote()));
    QTest::mouseClick(view->goToDataSyncButton(), Qt::LeftButton);
    EXPECT_EQ(dataSync, 1);
    shoot(&page, "claude-chat-setup", "needs-cloud-access");

    // Switched on elsewhere: the steps replace the notice at once.
    session->setCloudAccessEnabled(true);
    EXPECT_EQ(view->shownCard(), Card::ready);
    EXPECT_FALSE(shownInWindow(view->goToDataSyncButton()));
    EXPECT_TRUE(shownInWindow(view->generateButton()));
    EXPECT_TRUE(shownInWindow(view->openSettingsButton()));
    EXPECT_TRUE(shownInWindow(view->privacyNote()));
    shoot(&page, "claude-chat-setup", "no-token");
}

TEST_F(ClaudeChatSetup, AMissingKeyLeadsToExactlyOneCreation) {
    server.setHandler([](const test::HttpTestServer::Request& request) {
        // An empty object means no key exists yet, which is what leads on to the POST.
        if (request.method == "GET")
            return test::HttpTestServer::reply(200, "{}");
        return test::HttpTestServer::reply(200, "{\"key\":\"vk_new+/=\"}");
    });
    signIn();
    SetupPage page(QSize(640, 560));
    ClaudeChatSetupView* view = make(page);
    page.show();
    // Held before the click, so no reply can end the generating state before it is checked.
    server.hold();
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    EXPECT_TRUE(view->isGeneratingToken());
    EXPECT_EQ(view->generateButton()->text(), "Generating\u2026");
    EXPECT_FALSE(view->generateButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    shoot(&page, "claude-chat-setup", "generating");
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return session->apiToken().has_value(); }, 10000));
    server.release();
    EXPECT_EQ(*session->apiToken(), "vk_new+/=");
    // Leaves time for a surplus request to turn up; the count of two below would then fail.
    test::spin(200);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return !view->isGeneratingToken(); }));

    const auto requests = server.requestsTo("/api/settings/api-key");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].headers.value("authorization"), "Bearer access-1");

    // The URL shows at once, masked; the copy is always whole.
    EXPECT_FALSE(shownInWindow(view->generateButton()));
    // The key's last three characters would change meaning in a query, so they are
    // percent-encoded: + becomes %2B, / becomes %2F and = becomes %3D.
    const QString url = server.baseUrl() + "/api/mcp?token=vk_new%2B%2F%3D";
    EXPECT_EQ(view->connectorURL(), url);
    // The first 30 characters, here all of the address before the token.
    EXPECT_EQ(view->urlLabel()->fullText(), url.left(30) + QString(12, '*'));
    EXPECT_EQ(view->eyeButton()->accessibleName(), "Show token");
    shoot(&page, "claude-chat-setup", "token-masked");
    // Copied while the label is still masked, so the text cannot come from what is shown.
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_EQ(view->copyButton()->text(), "Copied");
    shoot(&page, "claude-chat-setup", "token-copied");
    QTest::mouseClick(view->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(view->urlLabel()->fullText(), url);
    EXPECT_EQ(view->eyeButton()->accessibleName(), "Hide token");
    shoot(&page, "claude-chat-setup", "token-shown");
    ASSERT_TRUE(test::waitUntil([&] { return view->copyButton()->text() == "Copy"; }, 4000));
}

TEST_F(ClaudeChatSetup, AFailedFetchShowsItsToastAndSendsNothingMore) {
    server.setHandler([](const test::HttpTestServer::Request&) { return test::HttpTestServer::reply(401, "{}"); });
    signIn();
    SetupPage page(QSize(640, 560));
    ClaudeChatSetupView* view = make(page);
    page.show();
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isGeneratingToken(); }, 10000));
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, "Failed to generate token: Not authorized. Please sign in again.");
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
    // A creation wrongly sent after the refused GET would arrive in this time and make the count
    // two.
    test::spin(300);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(session->apiToken());
    EXPECT_TRUE(view->generateButton()->isEnabled());
    EXPECT_EQ(view->generateButton()->text(), "Generate API token");
}

TEST_F(ClaudeChatSetup, WithoutAnAccessTokenGenerationDoesNothing) {
    session->setCloudAccessEnabled(true);
    SetupPage page(QSize(640, 560));
    ClaudeChatSetupView* view = make(page);
    page.show();
    // Signed out: the steps are not shown, and a click would not reach the
    // service anyway.
    EXPECT_FALSE(shownInWindow(view->generateButton()));
    // Called by name because a mouse click needs a visible button; this way the handler's own
    // check for a token is tested too.
    QMetaObject::invokeMethod(view->generateButton(), "click");
    test::spin(200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(view->isGeneratingToken());
}

} // namespace
