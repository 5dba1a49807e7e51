#pragma once

#include "ClaudeRunner.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantle {

// The name under which the local MCP server is known to agents.
inline const QString kLocalServerName = QStringLiteral("vantle-local");

// "http://localhost:<port>/mcp".
QString localServerURL(quint16 port);

// Enters the local MCP server in Claude Code's user-scope server list
// (HTTP, with the bearer header), unless it is already listed with the
// current URL. True when Claude Code lists it afterwards. Runs `claude`
// three times at most, each for at most `timeout`: a run that outlives it is
// killed with its group, logged (without the command line, which holds the
// token) and ends the registration as failed. Never throws. `locate` finds
// the executable; tests replace it.
QCoro::Task<bool> registerLocalMCPServer(quint16 port, QString token,
                                         std::function<std::optional<QString>()> locate = {},
                                         std::chrono::milliseconds timeout = kClaudeRunTimeout);

} // namespace vantle
