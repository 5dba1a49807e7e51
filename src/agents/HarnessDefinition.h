#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantle {

// An agent command-line tool the program can drive, with its ACP adapter.
struct HarnessDefinition {
    QString id;
    QString label;
    QString cliCommand;
    // The adapter's executable names, most preferred first.
    QStringList adapterCommands;
    QString adapterInstallCommand;
    QString cliInstallHint;

    static HarnessDefinition claudeCode();
    static HarnessDefinition codex();
    // Both, in the order the screens show them.
    static QList<HarnessDefinition> all();

    bool operator==(const HarnessDefinition&) const = default;
};

} // namespace vantle
