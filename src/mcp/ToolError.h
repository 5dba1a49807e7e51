/*
 * Defines the error type that tools throw: a kind for code to branch on, the bare payload, and a
 * description composed from both. Callers go through the named factories, which pair each kind
 * with its payload.
 */
#pragma once

#include "platform/Error.h"

namespace vantle {

// The errors of the MCP tools; the agent reads "Error: " and the description.
class ToolError : public Error {
public:
    enum class Kind { unknownTool, missingParam, notFound, invalidArgument, noVaultConfigured };

    static ToolError unknownTool(const QString& name) { return {Kind::unknownTool, name}; }
    static ToolError missingParam(const QString& key) { return {Kind::missingParam, key}; }
    static ToolError notFound(const QString& what) { return {Kind::notFound, what}; }
    static ToolError invalidArgument(const QString& reason) { return {Kind::invalidArgument, reason}; }
    static ToolError noVaultConfigured() { return {Kind::noVaultConfigured, {}}; }

    Kind kind() const { return m_kind; }
    const QString& payload() const { return m_payload; }

private:
    // Private, so an error is made by a factory or copied from one.
    ToolError(Kind kind, const QString& payload);
    static QString describe(Kind kind, const QString& payload);

    Kind m_kind;
    QString m_payload;
};

} // namespace vantle
