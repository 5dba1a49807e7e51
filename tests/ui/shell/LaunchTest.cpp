// The launch of the composition root: the main window paints its first frame
// before the start-up work (board load, server, registration) begins, and
// that work still runs to its end.
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include "account/UserSession.h"
#include "mcp/LocalMCPServer.h"
#include "store/BoardStore.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/ForcedOnboardingWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QApplication>
#include <QEvent>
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
    VantleApp::Options options;
    options.arguments = {QStringLiteral("vantle"), QStringLiteral("-ForceOnboarding")};
    options.mcpPort = test::freeLoopbackPort();
    options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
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
