/*
 * Decides which permission requests get an immediate answer and makes readable labels from tool
 * names. autoApproval first matches the request's tool name against a fixed list and only then
 * picks one of the offered options; an empty result at either step leaves the request to the user.
 * toolDisplayName is independent of that decision and affects only the label.
 */
#include "PermissionPolicy.h"

#include "platform/Text.h"

namespace vantle {

const QStringList& PermissionPolicy::boardToolNames() {
    // Entries must be in lower case, because isBoardToolCall lowers the name before it looks here.
    // A tool added to this list is approved without asking.
    static const QStringList names{
        QStringLiteral("list_tasks"),         QStringLiteral("get_board_summary"),
        QStringLiteral("find_task_by_title"), QStringLiteral("get_task_context"),
        QStringLiteral("list_columns"),       QStringLiteral("list_tags"),
        QStringLiteral("create_task"),        QStringLiteral("update_task"),
        QStringLiteral("complete_task"),      QStringLiteral("move_task"),
        QStringLiteral("create_file"),        QStringLiteral("read_file"),
        QStringLiteral("list_files"),         QStringLiteral("tag_file"),
        QStringLiteral("attach_file"),        QStringLiteral("save_decision"),
        QStringLiteral("set_due_date"),
    };
    return names;
}

bool PermissionPolicy::isBoardToolCall(const QString& toolName) {
    // Claude Code names a server's tools "mcp__<server>__<tool>"; the server's
    // name may reach it with its hyphen turned into an underscore.
    static const QString prefixes[] = {QStringLiteral("mcp__vantle-local__"),
                                       QStringLiteral("mcp__vantle_local__")};
    const QString lowered = toolName.toLower();
    for (const QString& prefix : prefixes) {
        // The rest after the prefix must equal an entry as a whole: "mcp__vantle-local__move_task"
        // passes, "mcp__vantle-local__move_task_x" does not.
        if (lowered.startsWith(prefix) && boardToolNames().contains(lowered.mid(prefix.size())))
            return true;
    }
    return false;
}

std::optional<QString> PermissionPolicy::pickAllowOption(const QList<ACPPermissionRequest::Option>& options) {
    // The kinds form the outer loop, so preference beats position: with "allow_once" listed before
    // "allow_always", the latter is still chosen.
    for (const auto& exact : {QStringLiteral("allow_always"), QStringLiteral("allow_once")}) {
        for (const ACPPermissionRequest::Option& option : options) {
            if (option.kind == exact)
                return option.optionId;
        }
    }
    for (const ACPPermissionRequest::Option& option : options) {
        if (option.kind.startsWith(QLatin1String("allow")))
            return option.optionId;
    }
    return std::nullopt;
}

std::optional<QString> PermissionPolicy::autoApproval(const ACPPermissionRequest& request) {
    if (!isBoardToolCall(request.toolName))
        return std::nullopt;
    return pickAllowOption(request.options);
}

QString toolDisplayName(const QString& toolName) {
    static const QString prefix = QStringLiteral("mcp__");
    if (!toolName.startsWith(prefix))
        return toolName;
    // "mcp__vantle-local__list_tasks" gives "vantle-local" and "list_tasks", shown as "vantle ·
    // List tasks". With more than two pieces the middle ones are left out.
    const QStringList pieces = toolName.mid(prefix.size()).split(QStringLiteral("__"));
    if (pieces.size() < 2)
        return toolName;
    QString server = pieces.first();
    server.remove(QStringLiteral("-local"));
    QString tool = pieces.last();
    tool.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A whole grapheme, so that a surrogate pair or a combining mark is not split. The rest is cut
    // by the length before upper-casing, which can change it.
    const QString first = text::graphemePrefix(tool, 1);
    return server + QStringLiteral(" \u00B7 ") + first.toUpper() + tool.mid(first.size());
}

} // namespace vantle
