// The baseline of the start-up benchmark: a bare Qt window, shown and
// painted once, announced the way the program's start-up probe does: on the
// turn after its first paint event. It then quits, or with --until-quit runs
// on until SIGTERM ends its event loop, the way the program quits.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_quitPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_quitPipe[1], &byte, 1);
}

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool untilQuit) : m_untilQuit(untilQuit) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            std::printf("[startup-probe] first-paint\n");
            std::fflush(stdout);
            if (!m_untilQuit)
                QCoreApplication::quit();
        });
    }

private:
    bool m_untilQuit;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool untilQuit = app.arguments().contains(QStringLiteral("--until-quit"));
    if (untilQuit && ::pipe(g_quitPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onTerminate);
    }
    BareWindow window(untilQuit);
    window.resize(1400, 820);
    window.show();
    return app.exec();
}
