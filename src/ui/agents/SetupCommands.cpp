/*
 * Builds the shell lines that register the running local MCP server with Claude or Codex.
 * manualSetupCommand ties the pieces together: it checks the server, takes its port, queues the
 * restoring of the token file in the background, then calls the builder for the chosen tool. The
 * Claude line carries the token itself; the Codex lines carry only a path, shortened to $HOME
 * where possible, and the start-up file picked from the login shell.
 */
#include "SetupCommands.h"

#include "agents/LoginShell.h"
#include "mcp/LocalMCPServer.h"
#include "mcp/MCPAuthToken.h"
#include "platform/BackgroundPool.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle::setupCommands {

namespace {

const QChar kQuote = QLatin1Char('"');

// Whether the token file holds a non-blank token.
bool tokenFileHoldsToken() {
    QFile file(MCPAuthToken::tokenFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !text::trimmed(QString::fromUtf8(file.readAll())).isEmpty();
}

} // namespace

QString claudeSetupCommand(const QString& token, quint16 port) {
    return QStringLiteral("claude mcp add --transport http vantle-local http://localhost:") + QString::number(port) +
           QStringLiteral("/mcp --header ") + kQuote + QStringLiteral("Authorization: Bearer ") + token + kQuote;
}

QString codexSetupCommand(const QString& tokenPath, quint16 port, const QString& startupFile) {
    // The echoed text stands in single quotes, so $(cat ...) and $HOME land in the start-up file
    // unexpanded, and the token is read anew whenever that file runs. The grep in front keeps a
    // second run from appending the export again.
    const QString first = QStringLiteral("grep -q 'VANTLE_MCP_TOKEN' ") + startupFile +
                          QStringLiteral(" || echo 'export VANTLE_MCP_TOKEN=") + kQuote + QStringLiteral("$(cat ") +
                          kQuote + tokenPath + kQuote + QStringLiteral(")") + kQuote + QStringLiteral("' >> ") +
                          startupFile;
    // A plain POSIX shell (the ~/.profile case) knows "." but not "source".
    const bool posixOnly = startupFile.endsWith(QLatin1String("/.profile"));
    const QString second = (posixOnly ? QStringLiteral(". ") : QStringLiteral("source ")) + startupFile;
    const QString third = QStringLiteral("codex mcp add vantle-local --url http://localhost:") + QString::number(port) +
                          QStringLiteral("/mcp --bearer-token-env-var VANTLE_MCP_TOKEN");
    return first + QLatin1Char('\n') + second + QLatin1Char('\n') + third;
}

QString shellStartupFile(const QString& loginShellPath) {
    const QString name = QFileInfo(loginShellPath).fileName();
    if (name == QLatin1String("zsh"))
        return QStringLiteral("~/.zshrc");
    if (name == QLatin1String("bash"))
        return QStringLiteral("~/.bashrc");
    return QStringLiteral("~/.profile");
}

QString shellPath(const QString& path, const QString& home) {
    const QString base = QDir::cleanPath(home);
    // The added slash keeps siblings out: with the home /home/u, /home/u/t becomes $HOME/t while
    // /home/u2/t stays as it is. The result goes inside double quotes, where a shell expands $HOME
    // but not "~".
    if (!base.isEmpty() && base != QLatin1String("/") && path.startsWith(base + QLatin1Char('/')))
        return QStringLiteral("$HOME") + path.mid(base.size());
    return path;
}

std::optional<QString> manualSetupCommand(AISetupTool tool, const LocalMCPServer* server) {
    // isRunning and actualPort each read under the server's state lock.
    if (!server || !server->isRunning())
        return std::nullopt;
    const quint16 port = server->actualPort();
    // Both lines depend on the file holding the server's token: Claude's
    // shows it, Codex's reads it.
    restoreMissingTokenFile(server->authToken());
    if (tool == AISetupTool::claude)
        return claudeSetupCommand(server->authToken(), port);
    return codexSetupCommand(shellPath(MCPAuthToken::tokenFileURL(), QDir::homePath()), port,
                             shellStartupFile(loginShell()));
}

void restoreMissingTokenFile(const QString& token) {
    if (token.isEmpty())
        return;
    (void)QtConcurrent::run(BackgroundPool::instance(), [token] {
        // Checked on the worker just before the write, so a file that already holds a token is
        // left alone, even when that token is a different one.
        if (tokenFileHoldsToken())
            return;
        try {
            MCPAuthToken::persistToken(token);
        } catch (const Error& error) {
            Log::info(QStringLiteral("[MCPAuthToken] persistence failed: ") + error.description());
        }
    });
}

} // namespace vantle::setupCommands
