// The built program on an X server of this test's own: an adapter install
// started from the card's set-up sheet (with a stand-in npm that hangs, its
// child deaf to SIGTERM), then Ctrl+Q. Afterwards no process of the
// install's process group is left.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"

#include "../../agents/AgentTestUtil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vantle;

namespace {

class AdapterInstallQuit : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(250, 350);
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
    }
};

} // namespace

TEST_F(AdapterInstallQuit, CtrlQDuringAnInstallLeavesNoProcessOfItsGroup) {
    const QString home = QDir::homePath();
    const QString bin = home + "/.local/bin";
    // Claude Code without its adapter: the card's run button offers the install.
    test::writeScript(bin + "/claude", "exit 0\n");
    test::writeScript(bin + "/npm",
                      "[ \"$1\" = install ] || exit 1\n"
                      "sh -c 'trap \"\" TERM; echo $$ > \"$HOME/npm-child\"; exec sleep 300' &\n"
                      "echo $$ > \"$HOME/npm-pid\"\n"
                      "echo working\nwait\n");
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    test::spin(2500);
    const QRect window = geometryOf(main);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    ASSERT_TRUE(makeAndOpenCard(window.topLeft(), "Install the adapter"));
    const QStringList before = programWindows();
    ASSERT_TRUE(click(window.topLeft() + QPoint(1298, 72)));
    const QString sheet = waitForNewWindow(before);
    ASSERT_FALSE(sheet.isEmpty()) << "the run button opened no set-up sheet";
    test::spin(800);

    // "Install adapter" sits under the command, across the sheet.
    // Below it, only the button row's spacing and "Close"; the sheet is 32 padded.
    const QRect sheetArea = geometryOf(sheet);
    xdotool({"mousemove", "--window", sheet, QString::number(sheetArea.width() / 2),
             QString::number(sheetArea.height() - 104), "sleep", "0.3", "click", "1"});
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !test::readLines(home + "/npm-child").isEmpty() &&
                   !test::readLines(home + "/npm-pid").isEmpty();
        },
        20000))
        << "the install did not start; sheet " << xdotool({"getwindowname", sheet}).toStdString() << " at "
        << sheetArea.x() << "," << sheetArea.y() << " " << sheetArea.width() << "x" << sheetArea.height()
        << "\n"
        << app->readAll().toStdString();
    const qint64 npm = test::readLines(home + "/npm-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/npm-child").value(0).toLongLong();
    const qint64 group = test::groupOf(npm);
    ASSERT_GT(group, 0);
    ASSERT_NE(group, test::groupOf(app->processId())) << "the install runs in a group of its own";
    EXPECT_EQ(test::groupOf(child), group);
    EXPECT_FALSE(test::runningInGroup(group).isEmpty());

    ASSERT_TRUE(keys(sheet, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q during the install did nothing";
    EXPECT_TRUE(test::waitUntil([&] { return test::runningInGroup(group).isEmpty(); }, 10000))
        << "still running after the program: " << test::runningInGroup(group).size();
    EXPECT_TRUE(test::processGone(npm));
    EXPECT_TRUE(test::processGone(child)) << "npm's child, deaf to SIGTERM, outlived the program";
}
