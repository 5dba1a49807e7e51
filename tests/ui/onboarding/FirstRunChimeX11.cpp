// The built program's first run on a real X server: started in this test's
// empty HOME with a stand-in sound player first on PATH, it greets the user
// with the chime exactly once.
#include "platform/AppPaths.h"
#include "support/LocalServerSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Whether a window of this title is mapped on the display.
bool windowShown(const QProcessEnvironment& env, const QString& title) {
    QProcess search;
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
    return search.waitForFinished(5000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

TEST(FirstRunOnX11, TheWelcomeChimeSoundsOnce) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server";
    QTemporaryDir bin(test::sandboxRoot() + QStringLiteral("/bin-XXXXXX"));
    ASSERT_TRUE(bin.isValid());
    const QString calls = bin.path() + QStringLiteral("/player-calls.log");
    QFile player(bin.path() + QStringLiteral("/pw-play"));
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.write("#!/bin/sh\necho \"$@\" >> '" + calls.toUtf8() + "'\n");
    player.close();
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QDir(AppPaths::dataDir()).isEmpty()) << "a first run starts without data";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + u':' + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VANTLE_MCP_PORT"), QString::number(test::freeLoopbackPort()));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/vantle-test-bus"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(vantle::test::builtProgram(VANTLE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    const bool shown = test::waitUntil([&] { return windowShown(env, QStringLiteral("vantle")); }, 30000);
    // The sound is found and written on the background pool, which a busy
    // two-core machine may keep at other start-up work for a while.
    const bool played = test::waitUntil([&] { return !linesOf(calls).isEmpty(); }, 45000);
    // Time for a second play, were there one.
    test::spin(1500);
    const QStringList heard = linesOf(calls);
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    const QString output = QString::fromUtf8(app.readAll());
    ASSERT_TRUE(shown) << "the main window never showed\n" << output.toStdString();
    ASSERT_TRUE(played) << "the chime never sounded\n" << output.toStdString();
    ASSERT_EQ(heard.size(), 1) << heard.join(u'\n').toStdString();
    EXPECT_EQ(heard.first(), AppPaths::dataDir() + QStringLiteral("/sounds/welcome-chime.wav"));
    EXPECT_TRUE(QFile(heard.first()).size() > 0);
}
