#pragma once

#include "AISetupTool.h"

#include <QString>

#include <optional>

namespace vantle {

class LocalMCPServer;

// The command lines shown for connecting an agent's command-line app to the
// local MCP server by hand.
namespace setupCommands {

// One line: `claude mcp add` with the server's address and bearer header.
QString claudeSetupCommand(const QString& token, quint16 port);

// Three lines: export VANTLE_MCP_TOKEN from the token file in the shell's
// start-up file (once), read that file, add the server to Codex. The token
// itself never appears.
QString codexSetupCommand(const QString& tokenPath, quint16 port, const QString& startupFile);

// The start-up file an interactive shell of the user reads: "~/.zshrc" for
// zsh, "~/.bashrc" for bash, "~/.profile" for any other shell.
QString shellStartupFile(const QString& loginShellPath);

// `path` as the shell should see it: "$HOME/…" when it lies under `home`,
// so the line stays right for the user's own shell; else the path itself.
QString shellPath(const QString& path, const QString& home);

// The manual command for `tool` with the running server's port and token;
// none while the server is missing or not running. The Claude line carries
// the token the server accepts; the Codex line names the token file.
std::optional<QString> manualSetupCommand(AISetupTool tool, const LocalMCPServer* server);

// Writes `token` to the token file (0600) when the file is missing or blank,
// so that the Codex line, which reads the file, gets the token the running
// server accepts. Off the GUI thread; failures are printed.
void restoreMissingTokenFile(const QString& token);

} // namespace setupCommands

} // namespace vantle
