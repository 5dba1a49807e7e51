/*
 * Checks how the claude executable is found and how a program is run to its end. The search cases
 * lay out fake folders under a scratch root and pass them in through a ClaudeSearch, with a
 * scripted which as the last resort. The run cases write small shell scripts and compare the
 * output and exit code that runClaude() gives back, waiting for its coroutine to finish.
 */
#include "agents/ClaudeRunner.h"
#include "agents/HarnessDetector.h"

#include "AgentTestUtil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

class ClaudeRunnerTest : public ::testing::Test {
protected:
    // Until a test writes which.answer, the script prints nothing and its cat fails, so the search
    // ends with no result.
    void SetUp() override {
        root = test::scratchDir("claude");
        whichLog = root + "/which.log";
        // A `which` that notes that it ran and answers from a file.
        fakeWhich = test::writeScript(root + "/which",
                                      "echo \"$1\" >> '" + whichLog.toUtf8() + "'\ncat '" + root.toUtf8() +
                                          "/which.answer' 2>/dev/null\n");
    }

    // Each folder lies under the scratch root, so a claude installed on the machine cannot change
    // the outcome.
    ClaudeSearch search() const {
        ClaudeSearch s;
        s.systemBinDirs = {root + "/usr-local-bin", root + "/homebrew-bin"};
        s.home = root + "/home";
        s.isExecutable = &HarnessDetector::fileIsExecutable;
        s.whichProgram = fakeWhich;
        return s;
    }

    void claudeIn(const QString& dir, bool executable = true) {
        test::writeFile(root + "/" + dir + "/claude", "#!/bin/sh\n", executable ? 0755 : 0644);
    }

    QString root;
    QString whichLog;
    QString fakeWhich;
};

TEST_F(ClaudeRunnerTest, TriesTheFixedCandidatesInOrderBeforeAskingWhich) {
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), std::nullopt);
    EXPECT_EQ(test::readLines(whichLog), QStringList{"claude"});

    test::writeFile(root + "/which.answer", "/somewhere/bin/claude\n");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), QString("/somewhere/bin/claude"));

    // From here candidates are added from the last in order to the first. The earlier ones stay in
    // place, so each result shows that the new one is preferred to all of them.
    claudeIn("home/.nvm/versions/node/current/bin");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), root + "/home/.nvm/versions/node/current/bin/claude");
    claudeIn("home/.local/node/bin");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), root + "/home/.local/node/bin/claude");
    claudeIn("home/.local/bin");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), root + "/home/.local/bin/claude");
    // A file without execute permission is passed over although its folder comes first, so
    // homebrew-bin wins. Writing it again with mode 0755 below makes it win.
    claudeIn("usr-local-bin", false);
    claudeIn("homebrew-bin");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), root + "/homebrew-bin/claude");
    claudeIn("usr-local-bin");
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(search()), root + "/usr-local-bin/claude");

    // The two entries come from the first two searches; the five after them each found a
    // candidate.
    EXPECT_EQ(test::readLines(whichLog).size(), 2) << "which runs only when no candidate passes";
}

TEST_F(ClaudeRunnerTest, WithoutHomeTheCandidatesStartAtTheRoot) {
    qunsetenv("HOME");
    ClaudeSearch s = ClaudeSearch::current();
    EXPECT_EQ(s.home, "");
    QStringList tested;
    // Refusing each path makes the search go through the whole list, and recording the paths shows
    // their order without relying on what is on the disk.
    s.isExecutable = [&tested](const QString& path) {
        tested << path;
        return false;
    };
    s.whichProgram = fakeWhich;
    EXPECT_EQ(ClaudeRunner::findClaudeExecutable(s), std::nullopt);
    EXPECT_EQ(tested, (QStringList{"/usr/local/bin/claude", "/opt/homebrew/bin/claude", "/.local/bin/claude",
                                   "/.local/node/bin/claude", "/.nvm/versions/node/current/bin/claude"}));
}

TEST_F(ClaudeRunnerTest, WhichAnswersTrimmedPathsOrNothing) {
    claudeIn("bin");
    // The test's folder comes first so that its claude wins over an installed one; the system
    // folders stay so that which itself can still be found.
    qputenv("PATH", (root + "/bin:/usr/bin:/bin").toUtf8());
    EXPECT_EQ(ClaudeRunner::which("claude"), root + "/bin/claude");
    EXPECT_EQ(ClaudeRunner::which("no-such-command-here"), std::nullopt);
    // A which that cannot be started gives the same answer as a command that is not found.
    EXPECT_EQ(ClaudeRunner::which("claude", root + "/missing-which"), std::nullopt);
}

TEST_F(ClaudeRunnerTest, RunsWithMergedOutputAndTheRealStatus) {
    qputenv("VANTLE_RUNNER_PROBE", "inherited");
    // The sleeps keep the writes to the two streams apart, so their order in the merged output is
    // settled. In the last case the bytes are not valid UTF-8: the output comes back empty, but
    // exit code 3 is kept.
    const struct {
        const char* name;
        QByteArray body;
        ClaudeRunResult expected;
    } cases[] = {
        {"stderr only", "echo oops >&2\nexit 2\n", {"oops\n", 2}},
        {"both, in order", "echo one\nsleep 0.05\necho two >&2\nsleep 0.05\necho three\n", {"one\ntwo\nthree\n", 0}},
        {"arguments stay whole", "for a in \"$@\"; do echo \"[$a]\"; done\n", {"[mcp]\n[a b]\n[]\n", 0}},
        {"environment unchanged", "echo \"$VANTLE_RUNNER_PROBE\"\n", {"inherited\n", 0}},
        {"not UTF-8", "printf '\\377\\376'\nexit 3\n", {"", 3}},
    };
    for (const auto& c : cases) {
        const QString path = test::writeScript(root + "/tool", c.body);
        const ClaudeRunResult result = QCoro::waitFor(runClaude(path, {"mcp", "a b", ""}));
        EXPECT_EQ(result.output, c.expected.output) << c.name;
        EXPECT_EQ(result.exitCode, c.expected.exitCode) << c.name;
    }

    // Exit code -1 marks a program that could not be started, whether the file is missing or, as
    // below, lacks execute permission.
    const ClaudeRunResult missing = QCoro::waitFor(runClaude(root + "/missing", {}));
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.exitCode, -1);
    const QString notExecutable = test::writeFile(root + "/plain", "#!/bin/sh\necho hi\n", 0644);
    EXPECT_EQ(QCoro::waitFor(runClaude(notExecutable, {})).exitCode, -1);
}

} // namespace
