// The launch of the composition root: the main window paints its first frame
// before the start-up work (board load, server, registration) begins, and
// that work still runs to its end.
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include "mcp/LocalMCPServer.h"
#include "store/BoardStore.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QApplication>
#include <QEvent>
#include <QTcpServer>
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

} // namespace
