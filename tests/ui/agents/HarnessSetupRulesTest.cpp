// The agent tools' status check and the command lines shown for connecting
// them by hand.
#include "SetupTestSupport.h"

#include "agents/HarnessDefinition.h"
#include "agents/HarnessDetector.h"
#include "mcp/MCPAuthToken.h"
#include "platform/Defaults.h"
#include "ui/agents/AISetupTool.h"
#include "ui/agents/HarnessPresentation.h"
#include "ui/agents/SetupCommands.h"
#include "ui/components/Theme.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Kind = HarnessStatus::Kind;

// PATH made of two scratch folders, restored afterwards.
class HarnessStatusTest : public ::testing::Test {
protected:
    // The two folders replace the whole PATH, so no tool of this machine can be found there, and
    // the first is searched before the second. The stored npm folder is cleared as well, because
    // detection looks there too.
    void SetUp() override {
        savedPath = qgetenv("PATH");
        first = test::freshDir("path-first");
        second = test::freshDir("path-second");
        qputenv("PATH", (first + ":" + second).toUtf8());
        Defaults::standard().remove(HarnessDetector::npmGlobalBinDirKey);
    }
    // PATH and the defaults belong to the whole process, so later tests would see whatever is left
    // here.
    void TearDown() override {
        qputenv("PATH", savedPath);
        Defaults::standard().remove(HarnessDetector::npmGlobalBinDirKey);
    }

    QByteArray savedPath;
    QString first;
    QString second;
};

TEST_F(HarnessStatusTest, StatusFollowsWhatThePathHolds) {
    struct Case {
        const char* name;
        QStringList inFirst;
        QStringList inSecond;
        Kind kind;
        QString cli;     // folder, "" for none
        QString adapter; // "<folder>/<name>" pieces, "" for none
    };
    // The rows name folders by these words because the real paths are known only at run time; the
    // lambda further down turns them into paths.
    const QString f = "first";
    const QString s = "second";
    // The order of adapter names outranks the order of folders. In the "both adapters" row
    // claude-code-acp lies in the first folder and claude-agent-acp in the second, and the second
    // is chosen. For the CLI, which has a single name, the earlier folder decides.
    const QList<Case> cases{
        {"nothing", {}, {}, Kind::cliMissing, "", ""},
        {"adapter without cli", {"claude-agent-acp"}, {}, Kind::cliMissing, "", ""},
        {"cli only", {"claude"}, {}, Kind::adapterMissing, f, ""},
        {"both adapters: the first name wins", {"claude", "claude-code-acp"}, {"claude-agent-acp"}, Kind::ready, f,
         s + "/claude-agent-acp"},
        {"older adapter only", {}, {"claude", "claude-code-acp"}, Kind::ready, s, s + "/claude-code-acp"},
        {"earlier folder wins for the cli", {"claude"}, {"claude", "claude-agent-acp"}, Kind::ready, f,
         s + "/claude-agent-acp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied and made again for each row, so a tool from the row before cannot count. The
        // paths stay the same, so PATH remains right.
        for (const QString& dir : {first, second}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        for (const QString& name : c.inFirst)
            test::writeTool(first + "/" + name);
        for (const QString& name : c.inSecond)
            test::writeTool(second + "/" + name);
        const HarnessStatus status = harnessStatus(HarnessDefinition::claudeCode());
        EXPECT_EQ(status.kind, c.kind);
        const auto folder = [&](const QString& which) { return which == f ? first : second; };
        // A missing CLI leaves both paths empty, even in the row where an adapter is present.
        EXPECT_EQ(status.cliPath, c.cli.isEmpty() ? QString() : folder(c.cli) + "/claude");
        // For "second/claude-agent-acp" the first section picks the second folder and the rest,
        // "claude-agent-acp", is appended to that folder's path.
        const QString adapter = c.adapter.isEmpty()
                                    ? QString()
                                    : folder(c.adapter.section('/', 0, 0)) + "/" + c.adapter.section('/', 1);
        EXPECT_EQ(status.adapterPath, adapter);
    }
}

TEST_F(HarnessStatusTest, ANonExecutableFileDoesNotCount) {
    test::writeTool(first + "/codex");
    // The content is a proper script start, so only the missing execute permission in 0644 can
    // rule the file out.
    test::writeFileAt(first + "/codex-acp", "#!/bin/sh\n", 0644);
    EXPECT_EQ(harnessStatus(HarnessDefinition::codex()).kind, Kind::adapterMissing);
}

TEST_F(HarnessStatusTest, AnAdapterInstalledIntoNpmsFolderIsSeenAtOnce) {
    test::writeTool(first + "/codex");
    // This folder is not on PATH, so the check right below still reports the adapter as missing.
    const QString npmBin = test::freshDir("npm-prefix/bin");
    test::writeTool(npmBin + "/codex-acp");
    EXPECT_EQ(harnessStatus(HarnessDefinition::codex()).kind, Kind::adapterMissing);
    // What a finished install stores: the next check reads it.
    Defaults::standard().setString(HarnessDetector::npmGlobalBinDirKey, npmBin);
    // The whole status is compared: the CLI still comes from PATH and the adapter from the stored
    // folder.
    EXPECT_EQ(harnessStatus(HarnessDefinition::codex()), HarnessStatus::ready(first + "/codex", npmBin + "/codex-acp"));
}

// The callback records which tools were asked about, so the order and the early stop are checked
// along with the result.
TEST(HarnessReadiness, StopsAtTheFirstReadyToolAndAnEmptyListIsNotReady) {
    const QList<HarnessDefinition> both = HarnessDefinition::all();
    struct Case {
        const char* name;
        QHash<QString, Kind> statuses;
        bool ready;
        QStringList checked;
    };
    // With both ready only "claude" is asked. When it is not ready, "codex" is asked too, and a
    // tool without its adapter does not count as ready.
    const QList<Case> cases{
        {"both ready", {{"claude", Kind::ready}, {"codex", Kind::ready}}, true, {"claude"}},
        {"only codex", {{"claude", Kind::cliMissing}, {"codex", Kind::ready}}, true, {"claude", "codex"}},
        {"none", {{"claude", Kind::adapterMissing}, {"codex", Kind::cliMissing}}, false, {"claude", "codex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList checked;
        const bool ready = anyHarnessReady(both, [&](const HarnessDefinition& h) {
            checked.append(h.id);
            // The paths are the same for every kind, so the answer can depend on the kind alone.
            return HarnessStatus{c.statuses.value(h.id), "/cli", "/adapter"};
        });
        EXPECT_EQ(ready, c.ready);
        EXPECT_EQ(checked, c.checked);
    }
    int calls = 0;
    // With no tools the answer is false, and the callback is not called even once.
    EXPECT_FALSE(anyHarnessReady({}, [&](const HarnessDefinition&) {
        ++calls;
        return HarnessStatus::ready("/a", "/b");
    }));
    EXPECT_EQ(calls, 0);
}

// The accessible name joins the tool's name and its badge text, so a missing adapter reads "Codex:
// INSTALL".
TEST(HarnessPresentationTest, BadgesHintsAndNames) {
    const HarnessDefinition claude = HarnessDefinition::claudeCode();
    const HarnessDefinition codex = HarnessDefinition::codex();
    EXPECT_EQ(harnessTileAccessibleName(claude, HarnessStatus::cliMissing()), "Claude Code: NOT FOUND");
    EXPECT_EQ(harnessTileAccessibleName(codex, HarnessStatus::adapterMissing("/c")), "Codex: INSTALL");
    EXPECT_EQ(harnessTileAccessibleName(codex, HarnessStatus::ready("/c", "/a")), "Codex: READY");

    const HarnessPresentation install = HarnessPresentation::of(HarnessStatus::adapterMissing("/c"));
    // The tiles tint a missing adapter lime; the rows keep it grey.
    EXPECT_EQ(install.badgeFill, Theme::accentWash());
    EXPECT_EQ(install.rowBadgeFill, Theme::washStrong());
    EXPECT_EQ(install.tileHint, "CLI detected; ACP adapter missing.");

    // Only the id differs from Codex. An id that is neither of the two known ones gets the same
    // symbol as Codex.
    HarnessDefinition other = codex;
    other.id = "other";
    EXPECT_EQ(harnessSymbol(claude), "asterisk");
    EXPECT_EQ(harnessSymbol(codex), "circle.hexagongrid");
    EXPECT_EQ(harnessSymbol(other), "circle.hexagongrid");
}

TEST(AISetupToolTest, RawValuesAreExact) {
    EXPECT_EQ(aiSetupTool::allCases(), (QList<AISetupTool>{AISetupTool::claude, AISetupTool::codex}));
    EXPECT_EQ(aiSetupTool::fromRawValue("claude"), AISetupTool::claude);
    EXPECT_EQ(aiSetupTool::fromRawValue("codex"), AISetupTool::codex);
    // Matching is exact: a capital, a space at either end, an empty string or the display label
    // gives no tool.
    for (const char* raw : {"Claude", "claude ", " codex", "", "Claude Code"})
        EXPECT_EQ(aiSetupTool::fromRawValue(raw), std::nullopt) << raw;
    EXPECT_EQ(aiSetupTool::label(AISetupTool::claude), "Claude Code");
    EXPECT_EQ(aiSetupTool::label(AISetupTool::codex), "Codex");
}

TEST(SetupCommandsTest, ClaudeLineCarriesPortAndTokenAndEndsWithTheQuote) {
    const QString token = MCPAuthToken::generateToken();
    ASSERT_EQ(token.size(), 43);
    const QString line = setupCommands::claudeSetupCommand(token, 19840);
    // The header contains spaces, so it has to stand in double quotes to reach the command as one
    // argument. The token is the last thing before the closing quote.
    EXPECT_EQ(line, "claude mcp add --transport http vantle-local http://localhost:19840/mcp --header "
                    "\"Authorization: Bearer " +
                        token + "\"");
    // A line break would make the shell run the pasted text as two commands.
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_FALSE(line.contains("--scope"));
}

TEST(SetupCommandsTest, CodexLinesReadTheTokenFileAndNeverHoldTheToken) {
    const QString text =
        setupCommands::codexSetupCommand("$HOME/.local/share/vantle/mcp.token", 19840, "~/.bashrc");
    // The grep keeps a second paste from adding the export again. Single quotes around the echoed
    // text store $(cat ...) literally, so the startup file holds the path of the token file and
    // the token is read whenever a shell loads it.
    EXPECT_EQ(text, "grep -q 'VANTLE_MCP_TOKEN' ~/.bashrc || echo 'export VANTLE_MCP_TOKEN=\"$(cat "
                    "\"$HOME/.local/share/vantle/mcp.token\")\"' >> ~/.bashrc\n"
                    "source ~/.bashrc\n"
                    "codex mcp add vantle-local --url http://localhost:19840/mcp --bearer-token-env-var "
                    "VANTLE_MCP_TOKEN");
    // Two line breaks separate three commands. With none at the end, the last command waits for
    // Return after a paste.
    EXPECT_EQ(text.count('\n'), 2);
    EXPECT_FALSE(text.endsWith('\n'));
}

TEST(SetupCommandsTest, APlainShellReadsItsProfileWithTheDot) {
    const QStringList lines =
        setupCommands::codexSetupCommand("/data/mcp.token", 1, "~/.profile").split('\n');
    // Asserted before the lines are indexed, since reading past the end of the list would be
    // invalid.
    ASSERT_EQ(lines.size(), 3);
    // The dot is the standard shell's way to read a file into the running shell; "source" is an
    // addition of shells such as bash and zsh.
    EXPECT_EQ(lines[1], ". ~/.profile");
    EXPECT_TRUE(lines[0].startsWith("grep -q 'VANTLE_MCP_TOKEN' ~/.profile || echo"));
    EXPECT_TRUE(lines[0].endsWith("' >> ~/.profile"));
    EXPECT_EQ(setupCommands::codexSetupCommand("/data/mcp.token", 1, "~/.zshrc").split('\n').value(1),
              "source ~/.zshrc");
}

TEST(SetupCommandsTest, StartupFileFollowsTheLoginShell) {
    // The folder of the shell does not matter, as the two zsh rows show. Plain shells and an empty
    // value both lead to ~/.profile.
    const QList<QPair<QString, QString>> cases{
        {"/bin/zsh", "~/.zshrc"},   {"/usr/bin/zsh", "~/.zshrc"}, {"/bin/bash", "~/.bashrc"},
        {"/bin/sh", "~/.profile"}, {"/bin/dash", "~/.profile"},  {"", "~/.profile"},
    };
    for (const auto& [shell, file] : cases)
        EXPECT_EQ(setupCommands::shellStartupFile(shell), file) << shell.toStdString();
}

TEST(SetupCommandsTest, PathsUnderHomeAreWrittenWithTheVariable) {
    // $HOME is used because the Codex command puts the path in double quotes, where a shell
    // expands variables but not a tilde.
    EXPECT_EQ(setupCommands::shellPath("/home/ann/.local/share/vantle/mcp.token", "/home/ann"),
              "$HOME/.local/share/vantle/mcp.token");
    // A slash at the end of the home folder must not be doubled or lost in the result.
    EXPECT_EQ(setupCommands::shellPath("/home/ann/x", "/home/ann/"), "$HOME/x");
    // A neighbour whose name starts like home is not under it.
    EXPECT_EQ(setupCommands::shellPath("/home/anna/mcp.token", "/home/ann"), "/home/anna/mcp.token");
    EXPECT_EQ(setupCommands::shellPath("/srv/data/mcp.token", "/home/ann"), "/srv/data/mcp.token");
}

TEST(SetupCommandsTest, NoCommandWithoutARunningServer) {
    // The command needs the server's port, so a null server gives no command for either tool.
    EXPECT_EQ(setupCommands::manualSetupCommand(AISetupTool::claude, nullptr), std::nullopt);
    EXPECT_EQ(setupCommands::manualSetupCommand(AISetupTool::codex, nullptr), std::nullopt);
}

} // namespace
