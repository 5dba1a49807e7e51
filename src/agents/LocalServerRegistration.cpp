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

    auto awaited1 = runClaude(*claude, check);
    const ClaudeRunResult checked = co_await awaited1;
    if (checked.exitCode == 0 && checked.output.contains(url))
        co_return true;

    // Whatever the removal says, the addition decides.
    auto awaited2 = runClaude(*claude, removal);
    co_await awaited2;
    auto awaited3 = runClaude(*claude, addition);
    const ClaudeRunResult added = co_await awaited3;
    co_return added.exitCode == 0;
}

} // namespace vantle
