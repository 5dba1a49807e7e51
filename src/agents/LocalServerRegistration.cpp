/*
 * Makes Claude Code know the local MCP server by running its command-line tool in up to three
 * steps, one after the other: look the entry up, remove it, add it anew. The lookup can end the
 * sequence early with success, and a step that times out ends it with failure. The port fixes the
 * URL, while the token is used only in the arguments of the last step, whose exit code decides the
 * result.
 */
#include "LocalServerRegistration.h"

#include "platform/Log.h"

namespace vantle {

QString localServerURL(quint16 port) {
    return QStringLiteral("http://localhost:") + QString::number(port) + QStringLiteral("/mcp");
}

QCoro::Task<bool> registerLocalMCPServer(quint16 port, QString token,
                                         std::function<std::optional<QString>()> locate,
                                         std::chrono::milliseconds timeout) {
    if (port == 0)
        co_return false;
    std::optional<QString> claude;
    if (locate) {
        claude = locate();
    } else {
        // Named: GCC 12 destroys a temporary task of a co_await expression twice.
        QCoro::Task<std::optional<QString>> finding = ClaudeRunner::findClaudeExecutableAsync();
        claude = co_await finding;
    }
    if (!claude)
        co_return false;
    const QString url = localServerURL(port);

    // Each argument is one element: no shell, no quoting.
    const QStringList check{QStringLiteral("mcp"), QStringLiteral("get"), kLocalServerName};
    const QStringList removal{QStringLiteral("mcp"), QStringLiteral("remove"), QStringLiteral("--scope"),
                              QStringLiteral("user"), kLocalServerName};
    const QStringList addition{QStringLiteral("mcp"),
                               QStringLiteral("add"),
                               QStringLiteral("--transport"),
                               QStringLiteral("http"),
                               QStringLiteral("--scope"),
                               QStringLiteral("user"),
                               kLocalServerName,
                               url,
                               QStringLiteral("--header"),
                               QStringLiteral("Authorization: Bearer ") + token};

    // A step that hangs would hang the next ones too: the first one stops it.
    const auto timedOut = [&](const ClaudeRunResult& result, const QStringList& arguments) {
        // Only the first two arguments are logged, such as "mcp add", since the last argument of
        // the addition holds the token. A timeout of 1500 ms is shown as 1.5 s.
        if (result.timedOut)
            Log::info(
                QStringLiteral("[LocalServerRegistration] `claude %1` did not finish within %2 s and was "
                               "stopped; the local server is not registered.")
                    .arg(arguments.mid(0, 2).join(QLatin1Char(' ')))
                    .arg(std::chrono::duration<double>(timeout).count()));
        return result.timedOut;
    };

    auto awaited1 = runClaude(*claude, check, timeout);
    const ClaudeRunResult checked = co_await awaited1;
    if (timedOut(checked, check))
        co_return false;
    // Exit code 0 alone would also accept an entry with an old port. The URL ends in "/mcp", so
    // port 80 is not mistaken for port 8080 either.
    if (checked.exitCode == 0 && checked.output.contains(url))
        co_return true;

    // Whatever the removal says, the addition decides.
    auto awaited2 = runClaude(*claude, removal, timeout);
    const ClaudeRunResult removed = co_await awaited2;
    if (timedOut(removed, removal))
        co_return false;
    auto awaited3 = runClaude(*claude, addition, timeout);
    const ClaudeRunResult added = co_await awaited3;
    // Called just for its log line: nothing is left to stop, and the exit code gives the answer.
    timedOut(added, addition);
    co_return added.exitCode == 0;
}

} // namespace vantle
