#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The tool whose manual command line the AI tools screen shows. Known by
// its raw value ("claude", "codex"), which also keys the picker's segments.
enum class AISetupTool { claude, codex };

namespace aiSetupTool {

// Every tool, in the picker's order.
QList<AISetupTool> allCases();
QString rawValue(AISetupTool tool);
// Exactly "claude" or "codex"; anything else (other case, blanks) is none.
std::optional<AISetupTool> fromRawValue(const QString& raw);
// "Claude Code", "Codex".
QString label(AISetupTool tool);

} // namespace aiSetupTool

} // namespace vantle
