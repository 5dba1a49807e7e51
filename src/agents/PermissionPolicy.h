#pragma once

#include "ACPPermissionRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// Which of the agent's permission requests are answered without asking, and
// how tool names are labelled in the run panel.
class PermissionPolicy {
public:
    // The board's own tools that neither delete a card nor a file.
    static const QStringList& boardToolNames();

    // True only for the whole name "mcp__vantle-local__<tool>" (or with
    // "vantle_local"), letter case aside, whose <tool> is one of
    // boardToolNames(): a name that merely holds it is something else.
    static bool isBoardToolCall(const QString& toolName);

    // The option to answer an approved request with: the first "allow_always",
    // else the first "allow_once", else the first kind starting with "allow".
    static std::optional<QString> pickAllowOption(const QList<ACPPermissionRequest::Option>& options);

    // The option id that answers `request` at once, or none when the user
    // decides. The tool is the one the request names, else its title: an
    // adapter that names its tools in no other field titles a server's tool
    // by its whole name, and a built-in tool that it does name (a shell
    // command titled by its text) is judged by that name.
    static std::optional<QString> autoApproval(const ACPPermissionRequest& request);
};

// "mcp__server__…__tool" as "server · Tool" (the server without "-local",
// underscores of the tool as blanks); any other name unchanged.
QString toolDisplayName(const QString& toolName);

} // namespace vantle
