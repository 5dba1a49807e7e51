/*
 * Registers the local MCP server through the real `claude` command line and checks both the
 * subcommands that were run and the user configuration they left behind. Calls go through a shim
 * script that logs a word and hands over to the real program, so the log shows how registration
 * decided and the configuration file shows the effect. The single test registers three times on
 * purpose, each step starting from the configuration the last one left.
 */
#include "agents/ClaudeRunner.h"
#include "agents/LocalServerRegistration.h"

#include "InteropPeers.h"
#include "agents/AgentTestUtil.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The real `claude` behind a shim that notes each call's arguments; HOME is
// this test's own folder, so Claude Code's user configuration starts empty.
class ClaudeToolInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        real = test::acpPeer("node_modules/.bin/claude");
        ASSERT_TRUE(QFileInfo(real).isExecutable()) << test::missingPeerHint(real);
        const QString dir = test::scratchDir("claude-shim");
        callsPath = dir + "/calls";
        // Logs the second argument, which is the subcommand: `claude mcp get vantle-local` adds
        // the line "get". The exec then passes every argument on unchanged, and the caller
        // receives the real program's output and exit code.
        shim = test::writeScript(dir + "/claude", "printf '%s\\n' \"$2\" >> '" + callsPath.toUtf8() + "'\nexec '" +
                                                      real.toUtf8() + "' \"$@\"\n");
    }

    // The log is deleted first, so what it holds afterwards belongs to this registration alone.
    bool registerServer(quint16 port, const QString& token) {
        QFile::remove(callsPath);
        return QCoro::waitFor(registerLocalMCPServer(port, token, [this] { return std::optional<QString>(shim); }));
    }

    // A configuration that does not exist yet reads as an empty object, the same as one without
    // servers.
    QJsonObject userServers() const {
        QFile config(QDir::homePath() + "/.claude.json");
        if (!config.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(config.readAll()).object().value("mcpServers").toObject();
    }

    static QJsonObject entry(quint16 port, const QString& token) {
        return QJsonObject{{"type", "http"},
                           {"url", localServerURL(port)},
                           {"headers", QJsonObject{{"Authorization", "Bearer " + token}}}};
    }

    QString real;
    QString shim;
    QString callsPath;
};

TEST_F(ClaudeToolInteropTest, RegistersTheLocalServerOnceAndFollowsItsPort) {
    ASSERT_TRUE(registerServer(19840, "first-token"));
    EXPECT_EQ(test::readLines(callsPath), (QStringList{"get", "remove", "add"}));
    EXPECT_EQ(userServers(), (QJsonObject{{"vantle-local", entry(19840, "first-token")}}));

    // Goes to the real program and not the shim, so this lookup leaves no line in the call log.
    const ClaudeRunResult shown = QCoro::waitFor(runClaude(real, {"mcp", "get", "vantle-local"}));
    EXPECT_EQ(shown.exitCode, 0) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains("Type: http")) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains("URL: http://localhost:19840/mcp")) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains("Authorization: ")) << shown.output.toStdString();

    // Same URL: left alone, even though the token changed.
    ASSERT_TRUE(registerServer(19840, "second-token"));
    // A lone "get" shows that the existing entry was found and judged good by its URL; the entry
    // keeps "first-token".
    EXPECT_EQ(test::readLines(callsPath), QStringList{"get"});
    EXPECT_EQ(userServers(), (QJsonObject{{"vantle-local", entry(19840, "first-token")}}));

    // Another port: replaced with the new URL and token.
    ASSERT_TRUE(registerServer(19841, "third-token"));
    EXPECT_EQ(test::readLines(callsPath), (QStringList{"get", "remove", "add"}));
    EXPECT_EQ(userServers(), (QJsonObject{{"vantle-local", entry(19841, "third-token")}}));
}

} // namespace
