#pragma once

#include <QByteArray>
#include <QString>

namespace vantle {

// The agent's "/vantle" command: a markdown file in Claude Code's user-level
// commands folder that turns the conversation into a card on the board.
class AgentSlashCommand {
public:
    // The file's exact bytes (UTF-8, no line feed after the last line).
    static const QByteArray& content();
    // "<home>/.claude/commands/vantle.md".
    static QString filePath(const QString& home);
    // Writes the file when it is missing, unreadable, not UTF-8 or differs
    // from content(); an equal file is left untouched. Best effort: every
    // failure is dropped. Blocking file work: run it off the GUI thread.
    static void install(const QString& home);
};

} // namespace vantle
