// The launch of the composition root: the main window paints its first frame
// before the start-up work (board load, server, registration) begins, and
// that work still runs to its end.
#include "support/Ed25519TestKey.h"
#include "QuietAppOptions.h"
#include "support/HttpTestServer.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "mcp/LocalMCPServer.h"
#include "store/BoardStore.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/ForcedOnboardingWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// Notes whether the main window has painted, from anywhere in the program.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;
    std::function<void()> onFirstPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<MainWindow*>(watched) && !painted) {
            painted = true;
            if (onFirstPaint)
                onFirstPaint();
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(AppLaunch, StartupWorkWaitsForTheMainWindowsFirstFrameThenFinishes) {
    PaintWatch watch;
    bool paintedAtRegistration = false;
    std::optional<bool> serverAtFirstPaint;
    std::optional<quint16> registeredPort;
    VantleApp::Options options;
    options.mcpPort = test::freeLoopbackPort();
    options.registrar = [&](quint16 port, QString) -> QCoro::Task<bool> {
        registeredPort = port;
        paintedAtRegistration = watch.painted;
        co_return true;
    };
    VantleApp app(options);
    // At the window's first frame the local server is not started yet.
    watch.onFirstPaint = [&] { serverAtFirstPaint = app.store().mcpServer() != nullptr; };

    app.launch();
    // Nothing of the start-up work has run yet: the window is not even open.
    EXPECT_FALSE(app.startupDone());
    EXPECT_EQ(app.store().mcpServer(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return app.startupDone() && registeredPort.has_value(); }, 20000));
    EXPECT_TRUE(paintedAtRegistration);
    EXPECT_EQ(serverAtFirstPaint, false);
    ASSERT_NE(app.store().mcpServer(), nullptr);
    EXPECT_EQ(*registeredPort, options.mcpPort);
}

TEST(AppLaunch, ForceOnboardingShowsTheFirstRunInAWindowOfItsOwn) {
    VantleApp::Options options = test::quietAppOptions();
    options.arguments = {QStringLiteral("vantle"), QStringLiteral("-ForceOnboarding")};
    VantleApp app(options);
    app.session().setOnboardingCompleted(true);
    app.launch();

    ForcedOnboardingWindow* forced = app.forcedOnboardingWindow();
    ASSERT_TRUE(forced);
    ASSERT_TRUE(waitUntil([&] { return forced->isVisible(); }, 5000));
    EXPECT_TRUE(forced->isWindow());
    EXPECT_EQ(forced->size(), QSize(ForcedOnboardingWindow::kWidth, ForcedOnboardingWindow::kHeight));
    EXPECT_TRUE(qobject_cast<OnboardingView*>(forced->onboarding()))
        << "shown although the first run was done";
    // Its own session and store, apart from the program's.
    EXPECT_NE(&forced->session(), &app.session());
    EXPECT_NE(&forced->store(), &app.store());

    // Past the main window's usual opening and focus (0.4 s), it stays shut.
    ASSERT_TRUE(waitUntil([&] { return app.startupDone(); }, 20000));
    EXPECT_EQ(app.mainWindow(), nullptr);

    // Completing the first run there closes only that window.
    forced->session().setOnboardingCompleted(false);
    EXPECT_TRUE(forced->isVisible()) << "going back to not done closes nothing";
    forced->session().setOnboardingCompleted(true);
    EXPECT_FALSE(forced->isVisible());
    EXPECT_EQ(app.mainWindow(), nullptr);
}

QMessageBox* updateQuestion() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->isVisible() && box->objectName() == QLatin1String("updateCheck"))
            return box;
    }
    return nullptr;
}

// The launch that shows the first run makes no background update check, so
// no question covers the welcome; the next launch checks and asks.
TEST(AppLaunch, NoUpdateQuestionOverTheFirstRunTheNextStartAsks) {
    const test::Ed25519TestKey key;
    const QByteArray feed = R"({"version":"9.0.0","url":"https://example.org/9.0.0"})";
    HttpTestServer server([&](const HttpTestServer::Request& request) {
        if (request.target == "/feed.json")
            return HttpTestServer::reply(200, feed);
        if (request.target == "/feed.json.sig")
            return HttpTestServer::reply(200, key.sign(feed));
        return HttpTestServer::reply(404);
    });
    qputenv("VANTLE_UPDATE_FEED_URL", (server.baseUrl() + "/feed.json").toUtf8());
    qputenv("VANTLE_UPDATE_PUBLIC_KEY", key.publicKey().toBase64());
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    Defaults::standard().remove(QStringLiteral("onboardingCompleted"));
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "next start");
        VantleApp app(test::quietAppOptions());
        ASSERT_EQ(app.session().onboardingCompleted(), !firstRun);
        app.launch();
        ASSERT_TRUE(waitUntil([&] { return app.startupDone(); }, 20000));
        if (firstRun) {
            spin(500);
            EXPECT_TRUE(server.requests().isEmpty());
            EXPECT_EQ(updateQuestion(), nullptr);
            // The first run ends; the program goes on until it is quit.
            app.session().setOnboardingCompleted(true);
            continue;
        }
        ASSERT_TRUE(waitUntil([] { return updateQuestion() != nullptr; }, 10000));
        EXPECT_EQ(updateQuestion()->text(), QStringLiteral("Version 9.0.0 is available."));
        EXPECT_EQ(server.requests().size(), 2);
        delete updateQuestion();
    }
    QCoreApplication::setApplicationVersion(version);
    qunsetenv("VANTLE_UPDATE_FEED_URL");
    qunsetenv("VANTLE_UPDATE_PUBLIC_KEY");
}

// With no main window, none of the program's commands exist yet; Ctrl+Q in
// the first run's own window still quits.
TEST(AppLaunch, CtrlQInTheForcedFirstRunQuits) {
    int quits = 0;
    ForcedOnboardingWindow window([&] { ++quits; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

} // namespace
