// The baseline of the start-up benchmark: a bare Qt window, shown and
// painted once, announced the way the program's start-up probe does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1400, 820);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.repaint();
        std::printf("[startup-probe] first-paint\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
