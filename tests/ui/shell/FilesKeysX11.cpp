// The built program under an X server, driven with real key events: the
// empty files pane's Shift+Ctrl+N makes a file, and a restart reopens it.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace vantle;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FilesKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        QDir().mkpath(vault);
        QFile seed(vault + "/seed.md");
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("# Seed\n");
        seed.close();
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
        FolderManager(defaults).registerFolder(vault);

        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VANTLE_MCP_PORT", QString::number(test::freeLoopbackPort()));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
        env.insert("PATH", AppPaths::homeDir() + "/bin:" + env.value("PATH"));
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    // Starts the program and gives its main window the keyboard.
    QString startWindow() {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(VANTLE_BINARY));
        EXPECT_TRUE(app.waitForStarted(10000));
        QString window;
        test::waitUntil(
            [&] {
                window =
                    run("xdotool", {"search", "--onlyvisible", "--name", "^vantle$"}).section('\n', 0, 0);
                return !window.isEmpty();
            },
            30000);
        if (window.isEmpty())
            return {};
        run("xdotool", {"windowmove", "--sync", window, "0", "0"});
        run("xdotool", {"windowfocus", "--sync", window});
        QTest::qWait(1500); // the first reload of the files screen
        return window;
    }
    void key(const QString& window, const QString& keys) {
        run("xdotool", {"key", "--window", window, "--clearmodifiers", keys});
        QTest::qWait(300);
    }
    void quit() {
        ::kill(pid_t(app.processId()), SIGTERM);
        EXPECT_TRUE(app.waitForFinished(15000));
    }

    QString vault;
    QProcessEnvironment env;
    QProcess app;
};

} // namespace

TEST_F(FilesKeys, NewFileKeyOnTheEmptyPaneAndARestartReopensIt) {
    QString window = startWindow();
    ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
    key(window, "ctrl+2");
    key(window, "ctrl+shift+n");
    const QString created = vault + "/Untitled.md";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(created); }, 10000))
        << app.readAll().toStdString();
    // The new file has the keys: words typed at once, spaces and all, go
    // into it.
    QTest::qWait(500);
    run("xdotool", {"type", "--window", window, "--delay", "40", "new words"});
    EXPECT_TRUE(test::waitUntil([&] { return readText(created) == "# Untitled\n\nnew words"; }, 10000))
        << readText(created).toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        return !Defaults(AppPaths::configDir() + "/defaults.json")
                    .string("filesView.selectedFileId")
                    .value_or(QString())
                    .isEmpty();
    }));
    quit();

    // After the restart the files screen has the file open: a click into
    // the editor and typing reach its text on disk.
    window = startWindow();
    ASSERT_FALSE(window.isEmpty());
    key(window, "ctrl+2");
    QTest::qWait(1000);
    const QStringList geometry = run("xdotool", {"getwindowgeometry", "--shell", window}).split('\n');
    int width = 0;
    int height = 0;
    for (const QString& line : geometry) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    ASSERT_GT(width, 0);
    run("xdotool", {"mousemove", "--window", window, "--sync", QString::number(width * 3 / 4),
                    QString::number(height * 3 / 4)});
    run("xdotool", {"click", "1"});
    QTest::qWait(300);
    run("xdotool", {"type", "--window", window, "--delay", "40", "zq"});
    EXPECT_TRUE(test::waitUntil([&] { return readText(created).contains("zq"); }, 10000))
        << readText(created).toStdString();
    quit();
}
