// A small window of another program for the X11 capture tests: shows the
// text given as the first argument (repeated as often as the second says)
// selected in a line edit and owns the PRIMARY selection with it; with
// "--no-primary" as the third argument it leaves PRIMARY without an owner,
// so only its focused field holds the selection. Prints "ready <window id>"
// and stays until it is ended.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString text = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    const int repeat = argc > 2 ? QString::fromUtf8(argv[2]).toInt() : 1;
    const bool primary = !(argc > 3 && qstrcmp(argv[3], "--no-primary") == 0);
    QString selected;
    for (int i = 0; i < repeat; ++i)
        selected += text;
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("selection owner"));
    edit.setAccessibleName(QStringLiteral("selected field"));
    edit.setText(selected.left(200));
    edit.selectAll();
    edit.show();
    if (primary)
        QGuiApplication::clipboard()->setText(selected, QClipboard::Selection);
    else
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QTimer::singleShot(0, [&edit] {
        std::printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
