/*
 * Maps the two tools to their raw values and labels, and reads a raw value back by comparing it
 * with rawValue of each tool in allCases.
 */
#include "AISetupTool.h"

namespace vantle::aiSetupTool {

QList<AISetupTool> allCases() { return {AISetupTool::claude, AISetupTool::codex}; }

QString rawValue(AISetupTool tool) {
    return tool == AISetupTool::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

// A tool left out of allCases would not be found here.
std::optional<AISetupTool> fromRawValue(const QString& raw) {
    for (AISetupTool tool : allCases()) {
        if (rawValue(tool) == raw)
            return tool;
    }
    return std::nullopt;
}

QString label(AISetupTool tool) {
    return tool == AISetupTool::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

} // namespace vantle::aiSetupTool
