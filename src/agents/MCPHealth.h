#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <optional>

namespace vantle {

// What `claude mcp list` says about the MCP servers Claude Code knows, and
// the note about those that need signing in. Failures give empty lists.
class MCPHealth {
public:
    struct Server {
        enum class Status { connected, needsAuth, failed, unknown };

        QString name;
        Status status = Status::unknown;

        bool operator==(const Server&) const = default;
    };

    // Sets `process` up to run `claude mcp list` in `workspace`: our
    // environment with the rebuilt PATH, standard output only.
    static void prepareList(QProcess& process, const QString& claude, const QString& workspace);
    // The servers in the bytes a finished list printed (none unless UTF-8).
    static QList<Server> parseOutput(const QByteArray& output);

    // Terminal escape codes removed, one server per line that has the form
    // "name: anything - status".
    static QList<Server> parse(const QString& output);
    static std::optional<Server> parseMCPListLine(const QString& line);

    // "a and b are connected but not signed in, …", or none without such servers.
    static std::optional<QString> signInNote(const QList<Server>& servers);
};

} // namespace vantle
