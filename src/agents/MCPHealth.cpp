/*
 * Prepares a run of the tool's server list, turns the printed text into servers with a status, and
 * words a note about those that wait for a sign-in. The caller starts the process itself and
 * passes the bytes to parseOutput, which hands decoded text to parse and from there line by line
 * to parseMCPListLine. Lines of another form are dropped, so headings and blank lines do no harm.
 * No state is kept between calls.
 */
#include "MCPHealth.h"

#include "HarnessDetector.h"
#include "platform/Text.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace vantle {

void MCPHealth::prepareList(QProcess& process, const QString& claude, const QString& workspace) {
    process.setProgram(claude);
    process.setArguments({QStringLiteral("mcp"), QStringLiteral("list")});
    process.setWorkingDirectory(workspace);
    process.setProcessEnvironment(HarnessDetector::childEnvironment());
    // The tool reads end-of-file at once, so it cannot wait for an answer nobody will type.
    process.setStandardInputFile(QProcess::nullDevice());
    // Nothing reads it; a pipe left unread could fill and stall the tool.
    process.setStandardErrorFile(QProcess::nullDevice());
}

QList<MCPHealth::Server> MCPHealth::parseOutput(const QByteArray& output) {
    return parse(text::strictUtf8(output).value_or(QString()));
}

QList<MCPHealth::Server> MCPHealth::parse(const QString& output) {
    static const QRegularExpression escapeCode(QStringLiteral("\\x{1B}\\[[0-9;]*[A-Za-z]"));
    QString text = output;
    // Done before the lines are taken apart, as a colour code could otherwise end up in a name or
    // split a status phrase.
    text.remove(escapeCode);
    QList<Server> servers;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto server = parseMCPListLine(line))
            servers.append(std::move(*server));
    }
    return servers;
}

std::optional<MCPHealth::Server> MCPHealth::parseMCPListLine(const QString& line) {
    const QString t = text::trimmedSpacesAndTabs(line);
    const qsizetype colon = t.indexOf(QStringLiteral(": "));
    const qsizetype dash = t.lastIndexOf(QStringLiteral(" - "));
    if (colon < 0 || dash < 0)
        return std::nullopt;
    const QString name = text::trimmedSpacesAndTabs(t.left(colon));
    if (name.isEmpty())
        return std::nullopt;
    // The address may hold " - " itself: the status follows the last one.
    const QString status = t.mid(dash + 3).toLower();
    Server server{name, Server::Status::unknown};
    // The text was lowered above, so these patterns must stay in lower case. "Failed to connect"
    // does not hold "connected" and so reaches the last test; other wording stays unknown.
    if (status.contains(QLatin1String("needs authentication")))
        server.status = Server::Status::needsAuth;
    else if (status.contains(QLatin1String("connected")))
        server.status = Server::Status::connected;
    else if (status.contains(QLatin1String("failed")))
        server.status = Server::Status::failed;
    return server;
}

std::optional<QString> MCPHealth::signInNote(const QList<Server>& servers) {
    QStringList names;
    for (const Server& server : servers) {
        if (server.status != Server::Status::needsAuth)
            continue;
        QString name = server.name;
        if (name.startsWith(QLatin1String("plugin:"))) {
            // A plugin's server is known by the last part of its name.
            const QStringList pieces = name.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            // The list is never empty here, because the prefix itself leaves one piece:
            // "plugin:a:b" gives "b", and a bare "plugin:" gives "plugin".
            name = pieces.last();
        }
        names.append(name);
    }
    if (names.isEmpty())
        return std::nullopt;
    // Sorted after the shortening, so the note follows the names the user sees and not the order
    // of the list.
    std::sort(names.begin(), names.end());

    QString list;
    QString verb;
    if (names.size() == 1) {
        list = names.first();
        verb = QStringLiteral("is");
    } else {
        list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
               names.last();
        verb = QStringLiteral("are");
    }
    return list + QLatin1Char(' ') + verb +
           QStringLiteral(" connected but not signed in, so those tools aren't available here. "
                          "Sign in once: run `claude` in this folder, then `/mcp`.");
}

} // namespace vantle
