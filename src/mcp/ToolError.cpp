/*
 * Builds the text of each tool error from its kind and payload at construction, so the base Error
 * already holds the finished description.
 */
#include "ToolError.h"

namespace vantle {

ToolError::ToolError(Kind kind, const QString& payload)
    : Error(describe(kind, payload)), m_kind(kind), m_payload(payload) {}

QString ToolError::describe(Kind kind, const QString& payload) {
    switch (kind) {
    case Kind::unknownTool: return "Unknown tool: " + payload;
    case Kind::missingParam: return "Missing required parameter: " + payload;
    case Kind::notFound: return "Not found: " + payload;
    case Kind::invalidArgument: return "Invalid argument: " + payload;
    case Kind::noVaultConfigured:
        return QStringLiteral(
            "No file vault configured. Open vantle and add a folder in Files \u2192 Add Folder.");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its text.
    return {};
}

} // namespace vantle
