// The built program, started as a user would (offscreen, in this test's own
// HOME): its start-up work, the single instance, the URL handler and quitting.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace vantle;

namespace {

// Runs the built binary as a child process and judges it from outside: by its printed output, the
// files it leaves under the test's home, its HTTP answer on a loopback port and how it exits.
// SetUp() puts a fake claude script and a free port into one environment, which start() hands to
// each child unless a test passes its own. Output is gathered per process, so tests poll for a
// line instead of guessing at timing. Children that a test leaves running are killed in
// TearDown().
class AppProcess : public ::testing::Test {
protected:
    void SetUp() override {
        home = AppPaths::homeDir();
        QDir().mkpath(home + "/bin");
        QFile fake(home + "/bin/claude");
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // Each call appends its arguments as one line, joined by spaces and without the shell's
        // quotes. That is why the expected registration text has the header's words unquoted.
        fake.write("#!/bin/sh\necho \"$@\" >> \"$HOME/claude-calls.log\"\nexit 0\n");
        fake.close();
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        port = test::freeLoopbackPort();
        env = QProcessEnvironment::systemEnvironment();
        // The fake's folder comes first, so it also wins over a claude installed on the machine.
        env.insert("PATH", home + "/bin:" + env.value("PATH"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTLE_MCP_PORT", QString::number(port));
        // No socket exists at this path, so the children cannot reach the desktop's own session
        // bus.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    }
    void TearDown() override {
        for (QProcess* p : processes) {
            // An ASSERT that fails ends a test early with its program still running; it must be
            // gone before its QProcess is deleted.
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    // Starts the program and keeps the QProcess in processes, which owns it until TearDown(). A
    // null environment means the fixture's env. A failed start is recorded, but the pointer still
    // comes back.
    QProcess* start(const QStringList& arguments = {}, const QProcessEnvironment* environment = nullptr) {
        auto* process = new QProcess;
        processes.append(process);
        process->setProcessEnvironment(environment ? *environment : env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(vantle::test::builtProgram(VANTLE_BINARY), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    // Everything the process printed so far.
    QString outputOf(QProcess* process) {
        // readAll() empties the buffer, so each piece is added to what came before. Otherwise a
        // line seen by one poll would be missing from the next search or from a failure's message.
        output[process] += QString::fromUtf8(process->readAll());
        return output[process];
    }
    // Searches everything since the process started, so a line printed before the call counts too.
    bool waitForOutput(QProcess* process, const QString& text, int timeoutMs = 20000) {
        return test::waitUntil([&] { return outputOf(process).contains(text); }, timeoutMs);
    }
    // Empty as long as the fake has not been called, which lets a test poll it from the start.
    QString claudeCalls() const {
        QFile file(home + "/claude-calls.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Gives the HTTP status as it is only if the body names vantle-local, else negated: 200 from
    // some other server becomes -200. With no answer at all the status attribute is empty and the
    // result is 0.
    int healthStatus() {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)));
        QNetworkReply* reply = network.get(request);
        test::waitUntil([&] { return reply->isFinished(); }, 5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body.contains("vantle-local") ? status : -status;
    }
    // Returns the exit code of a normal end, -1000 on a timeout, and a negative number for a
    // crash: code 0 gives -0 - 1 = -1, so a crash is not taken for success. On a timeout printed
    // stays untouched and the process runs on until TearDown().
    int runToEnd(const QStringList& arguments, QString* printed = nullptr, int timeoutMs = 15000,
                 const QProcessEnvironment* environment = nullptr) {
        QProcess* process = start(arguments, environment);
        if (!process->waitForFinished(timeoutMs))
            return -1000;
        if (printed)
            *printed = outputOf(process);
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -process->exitCode() - 1;
    }

    QString home;
    quint16 port = 0;
    QProcessEnvironment env;
    QList<QProcess*> processes;
    QHash<QProcess*, QString> output;
};

} // namespace

TEST_F(AppProcess, StartRegistersWithTheAgentToolAndMigratesOnce) {
    QProcess* app = start();
    ASSERT_TRUE(test::waitUntil([&] { return claudeCalls().contains("mcp add"); }, 30000)) << outputOf(app).toStdString();
    EXPECT_TRUE(QFile::exists(AppPaths::dataDir() + "/vantle.db"));
    EXPECT_EQ(healthStatus(), 200);
    QFile tokenFile(AppPaths::dataDir() + "/mcp.token");
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QString token = QString::fromUtf8(tokenFile.readAll()).trimmed();
    // The token goes in with the last arg(), so a percent sign in it could not be taken for a
    // place marker.
    const QString expected = QStringLiteral("mcp add --transport http --scope user vantle-local "
                                            "http://localhost:%1/mcp --header Authorization: Bearer %2")
                                 .arg(port)
                                 .arg(token);
    EXPECT_TRUE(claudeCalls().contains(expected)) << claudeCalls().toStdString();

    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    EXPECT_EQ(defaults.boolValue("syncForcedOff_2026_07_28"), true);
    EXPECT_EQ(defaults.boolValue("syncEnabled"), false);

    // The slash-command file is there; keep its inode to see the next start leave it.
    const QString slash = home + "/.claude/commands/vantle.md";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(slash); }));
    struct stat first {};
    ASSERT_EQ(::stat(QFile::encodeName(slash).constData(), &first), 0);

    // A second launch hands over and exits; the first goes on.
    QString printed;
    EXPECT_EQ(runToEnd({}, &printed), 0) << printed.toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);

    // SIGTERM quits in order.
    ::kill(pid_t(app->processId()), SIGTERM);
    // A program that SIGTERM simply killed would be reported as CrashExit; NormalExit with code 0
    // shows that it handled the signal and ran its own way out.
    ASSERT_TRUE(app->waitForFinished(15000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0) << outputOf(app).toStdString();

    // The user turns sync on; the next start keeps it, and the unchanged
    // slash-command file.
    defaults.reload();
    // Written only once the first program has ended, and after a reload, so that two writers do
    // not meet in the file.
    defaults.setBool("syncEnabled", true);
    QProcess* again = start();
    ASSERT_TRUE(waitForOutput(again, "Local server started"));
    // The checks below are that nothing changes, so start-up work that follows the server's line
    // gets time to do harm first.
    QTest::qWait(500);
    defaults.reload();
    EXPECT_EQ(defaults.boolValue("syncEnabled"), true);
    struct stat second {};
    ASSERT_EQ(::stat(QFile::encodeName(slash).constData(), &second), 0);
    // A file replaced by a new one would have another inode, and one rewritten in place a later
    // modification time; the two together show it was left alone.
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    ::kill(pid_t(again->processId()), SIGTERM);
    EXPECT_TRUE(again->waitForFinished(15000));
}

TEST_F(AppProcess, SchemeHandlerHandsAUrlToTheRunningProgram) {
    QProcess* app = start();
    ASSERT_TRUE(waitForOutput(app, "Local server started"));
    const QString desktopFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/vantle.desktop";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(desktopFile); }));
    // Skips only here, so the desktop file is checked even where xdg-utils is absent.
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed";
    QProcess query;
    query.setProcessEnvironment(env);
    query.start("xdg-mime", {"query", "default", "x-scheme-handler/vantle"});
    ASSERT_TRUE(query.waitForFinished(15000));
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), "vantle.desktop");

    // The browser's callback: xdg-open starts the program, which passes the
    // URL to this one (no sign-in waits here, so it is logged and dropped).
    QProcess open;
    // xdg-open asks the scheme's handler only on a desktop (a display named);
    // the program it starts still draws offscreen.
    QProcessEnvironment desktop = env;
    if (desktop.value("DISPLAY").isEmpty())
        desktop.insert("DISPLAY", ":0");
    open.setProcessEnvironment(desktop);
    open.start("xdg-open", {"vantle://granola-auth/callback?code=c&state=s"});
    ASSERT_TRUE(open.waitForFinished(20000));
    // Read from the first program's output, not from the one xdg-open started: the line shows that
    // the URL was handed over.
    EXPECT_TRUE(waitForOutput(app, "[URL] Ignored a vantle:// link", 20000)) << outputOf(app).toStdString();
    // Means something only after the wait above, when the link has been dealt with and anything
    // logged about it is in the output.
    EXPECT_FALSE(outputOf(app).contains("code=c")); // a callback URL never reaches the log
}

TEST_F(AppProcess, MemoryOnlyBoardIsToldAndTheProgramRuns) {
    // Has to be there before the start, so that the program finds a folder when it opens its
    // database.
    QDir().mkpath(AppPaths::dataDir() + "/vantle.db"); // a folder where the file belongs
    QProcess* app = start();
    ASSERT_TRUE(waitForOutput(app, "board kept in memory only: ")) << outputOf(app).toStdString();
    EXPECT_TRUE(waitForOutput(app, "Local server started"));
    ::kill(pid_t(app->processId()), SIGTERM);
    EXPECT_TRUE(app->waitForFinished(15000));
}

TEST_F(AppProcess, WithoutADisplayOneClearLine) {
    QProcessEnvironment bare = env;
    bare.remove("QT_QPA_PLATFORM");
    bare.remove("DISPLAY");
    bare.remove("WAYLAND_DISPLAY");
    QString printed;
    EXPECT_EQ(runToEnd({}, &printed, 15000, &bare), 1);
    // trimmed() takes off the final line break, so one line counts 0 and two lines count 1.
    EXPECT_EQ(printed.trimmed().count('\n'), 0) << printed.toStdString();
    EXPECT_TRUE(printed.startsWith("vantle needs a graphical display")) << printed.toStdString();
}
