#include "LocalServerRegistration.h"

#include "ClaudeRunner.h"

namespace vantle {

QString localServerURL(quint16 port) {
    return QStringLiteral("http://localhost:") + QString::number(port) + QStringLiteral("/mcp");
}

QCoro::Task<bool> registerLocalMCPServer(quint16 port, QString token,
                                         std::function<std::optional<QString>()> locate) {
    if (port == 0)
        co_return false;
    const std::optional<QString> claude = locate ? locate() : co_await ClaudeRunner::findClaudeExecutableAsync();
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

    const ClaudeRunResult checked = co_await runClaude(*claude, check);
    if (checked.exitCode == 0 && checked.output.contains(url))
        co_return true;

    // Whatever the removal says, the addition decides.
    co_await runClaude(*claude, removal);
    const ClaudeRunResult added = co_await runClaude(*claude, addition);
    co_return added.exitCode == 0;
}

} // namespace vantle
