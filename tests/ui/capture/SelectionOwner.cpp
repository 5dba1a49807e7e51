// A small window of another program for the X11 capture tests: shows the
// text given as the first argument selected in a line edit, owns the PRIMARY
// selection with it, prints "ready" and stays until it is ended.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString text = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    const int repeat = argc > 2 ? QString::fromUtf8(argv[2]).toInt() : 1;
    QString selected;
    for (int i = 0; i < repeat; ++i)
        selected += text;
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("selection owner"));
    edit.setText(selected.left(200));
    edit.selectAll();
    edit.show();
    QGuiApplication::clipboard()->setText(selected, QClipboard::Selection);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
