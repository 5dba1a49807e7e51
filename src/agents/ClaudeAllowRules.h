#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// The allow rules of Claude Code's permission settings, and the note that
// names the broad ones (rules that let a tool run with any input).
class ClaudeAllowRules {
public:
    // "permissions"."allow" of `folder`/.claude/`fileName` when it is a list of
    // strings only; empty for anything else, a missing file included.
    static QStringList read(const QString& fileName, const QString& folder);
    // settings.json, then settings.local.json, of the home folder.
    static QStringList home();
    // The rules that name a tool alone, or with "(*)" or "(*:*)", as written.
    static QStringList broad(const QStringList& rules);
    // "Your Claude Code settings let … run without asking. …", or none.
    static std::optional<QString> permissionNote(const QStringList& rules);
};

} // namespace vantle
