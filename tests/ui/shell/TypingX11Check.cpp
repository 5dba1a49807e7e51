// The built program on an X server, typed into with real key events
// (xdotool): steady typing reaches the disk at least every three seconds, so
// a kill loses at most the last three seconds.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

using namespace vantle;

namespace {

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(TypingX11, SteadyTypingKilledLosesAtMostTheLastThreeSeconds) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server";
    const QString vault = AppPaths::homeDir() + "/Notes";
    ASSERT_TRUE(QDir().mkpath(vault));
    {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
        FolderManager folders(defaults, QString::fromLatin1(FolderManager::standardKey));
        folders.registerFolder(vault);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTLE_MCP_PORT", QString::number(test::freeLoopbackPort()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    env.insert("PATH", AppPaths::homeDir() + "/bin:" + env.value("PATH"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(VANTLE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString pid = QString::number(app.processId());
    QString window;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            window = run("xdotool", {"search", "--onlyvisible", "--pid", pid, "--name", "^vantle$"})
                         .section('\n', 0, 0);
            return !window.isEmpty();
        },
        60000))
        << app.readAll().toStdString();
    ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    QTest::qWait(500);

    // File > New File: a note in the one folder, open in the editor.
    const QString note = vault + "/Untitled.md";
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+n"}));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 20000)) << app.readAll().toStdString();
    const QString start = readText(note);
    ASSERT_TRUE(start.startsWith("# Untitled"));
    QTest::qWait(1500);

    // Into the editor: a click on the text, then a key that must be saved.
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
    const int width = geometry.section("WIDTH=", 1).section('\n', 0, 0).toInt();
    const int height = geometry.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
    ASSERT_GT(width, 0) << geometry.toStdString();
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, QString::number(width * 3 / 4),
                         QString::number(height * 3 / 4), "click", "1"}));
    QTest::qWait(300);
    ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
    ASSERT_TRUE(xdotool({"key", "q"}));
    ASSERT_TRUE(test::waitUntil([&] { return readText(note).endsWith("q"); }, 10000))
        << "the key did not reach the editor: " << readText(note).toStdString();
    const QString before = readText(note);

    // Five seconds of steady typing, a key every 60 ms; when each was sent.
    QElapsedTimer clock;
    clock.start();
    QString typed;
    QList<qint64> sentAt;
    for (int i = 0; clock.elapsed() < 5000; ++i) {
        const QChar letter = QChar(u'a' + i % 26);
        ASSERT_TRUE(xdotool({"key", QString(letter)}));
        typed += letter;
        sentAt << clock.elapsed();
        const qint64 next = qint64(i + 1) * 60;
        if (clock.elapsed() < next)
            QTest::qWait(int(next - clock.elapsed()));
    }
    QTest::qWait(500);
    const qint64 killedAt = clock.elapsed();
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));

    qsizetype due = 0;
    while (due < sentAt.size() && sentAt[due] <= killedAt - 3000)
        ++due;
    const QString onDisk = readText(note);
    ASSERT_TRUE(onDisk.startsWith(before)) << onDisk.toStdString();
    const QString saved = onDisk.mid(before.size());
    std::cout << "typed " << typed.size() << " keys over " << sentAt.last() << " ms; " << saved.size()
              << " on disk at the kill, " << due << " due" << std::endl;
    EXPECT_GE(saved.size(), due);
    EXPECT_TRUE(typed.startsWith(saved)) << saved.toStdString();
}
