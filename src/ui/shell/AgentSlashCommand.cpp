/*
 * Holds the text of a markdown command file and brings the copy under a given home folder in line
 * with it. The text in the program is the master: install() compares the file's bytes with
 * content() and replaces the whole file on any difference. A reworded command therefore reaches
 * existing copies at the next install, and edits made by hand in the file are lost.
 */
#include "AgentSlashCommand.h"

#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace vantle {

// Joined and encoded once, on the first call; later calls return the same object, so the reference
// stays valid while the program runs. Each list item is one line of the file, however many
// literals it is split over, and an empty QString() makes a blank line. Any change here, even to
// spacing, makes install() rewrite the file.
const QByteArray& AgentSlashCommand::content() {
    static const QByteArray text = QStringList{
        QStringLiteral("---"),
        QStringLiteral("description: \"Push the current task to your vantle board via the local vantle app (MCP). "
                       "Claude summarizes context into a card.\""),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("**The vantle desktop app is required.** Before anything else, check whether the tools of the "
                       "vantle-local MCP server are available in this session (`mcp__vantle_local__*` or "
                       "`mcp__vantle-local__*`). If they are not, stop and show the message below, and never fall "
                       "back to the vantle web API for board writes \u2014 cards created on the web do not sync "
                       "down to the desktop app and would not appear on the board:"),
        QString(),
        QStringLiteral("> The vantle app isn't reachable. Start vantle on this computer and try again \u2014 if this "
                       "session started before the app did, restart the session so the tools load."),
        QString(),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("Look at our current conversation and task context. Identify the most actionable follow-up "
                       "task or the current thing we're working on that should be tracked."),
        QString(),
        QStringLiteral("1. Summarize it as:"),
        QStringLiteral("   - **title**: concise task name, max 80 characters, imperative form (e.g. \"Fix auth token "
                       "refresh in scan route\")"),
        QStringLiteral("   - **description**: 1\u20133 sentences \u2014 what needs doing and why, enough context to "
                       "pick it up later"),
        QString(),
        QStringLiteral("2. Create the card with the `create_task` MCP tool (title + description). If the user also "
                       "asked for a file on the task, call `attach_file` (card_id + filename + content) after the "
                       "card exists."),
        QString(),
        QStringLiteral("3. On success, confirm: \"\u2713 Added to vantle: [title]\""),
        QStringLiteral("   If a tool call fails, show the error as-is."),
    }
                                      .join(u'\n')
                                      .toUtf8();
    return text;
}

QString AgentSlashCommand::filePath(const QString& home) {
    return home + QStringLiteral("/.claude/commands/vantle.md");
}

void AgentSlashCommand::install(const QString& home) {
    const QString path = filePath(home);
    QFile file(path);
    // A missing file and one that can't be opened both skip the comparison and go on to the write.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // Closed before the replace below, since some platforms refuse to replace a file that is
        // still open.
        file.close();
        // An initial byte order mark is kept in the text, so a file that differs only by one does
        // not pass as equal.
        const std::optional<QString> text = text::strictUtf8(bytes, text::InitialBom::keep);
        if (text && text->toUtf8() == content())
            return;
    }
    // Creates each missing level of the path; a folder that already exists counts as success.
    QDir().mkpath(home + QStringLiteral("/.claude/commands"));
    try {
        SafeFileWriter::replace(path, content());
    } catch (...) {
        // Best effort: the next launch tries again.
    }
}

} // namespace vantle
