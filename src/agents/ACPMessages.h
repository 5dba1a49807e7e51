#pragma once

#include "ACPEvent.h"
#include "ACPPermissionRequest.h"
#include "ACPSessionMode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The shapes of the Agent Client Protocol messages this client writes, and
// the readers that turn the adapter's messages into typed values. Pure
// functions; the transport is ACPClient.
class ACPMessages {
public:
    // Parameters of the requests.
    static QJsonObject initializeParams();
    static QJsonObject newSessionParams(const QString& cwd, const QJsonArray& mcpServers);
    static QJsonObject promptParams(const QString& sessionId, const QString& text);
    static QJsonObject setModeParams(const QString& sessionId, const QString& modeId);

    // Whole messages written without a pending entry.
    static QJsonObject request(qint64 id, const QString& method, const QJsonObject& params);
    static QJsonObject cancelNotification(const QString& sessionId);
    static QJsonObject permissionSelected(qint64 requestId, const QString& optionId);
    static QJsonObject permissionCancelled(qint64 requestId);
    static QJsonObject unsupportedMethod(const QJsonValue& id, const QString& method);

    // An HTTP MCP server entry for "mcpServers"; the header only with a token.
    static QJsonObject httpMCPServer(const QString& name, const QString& url,
                                     const std::optional<QString>& bearerToken);

    // A JSON-RPC id that is a whole number.
    static std::optional<qint64> integerId(const QJsonValue& value);

    // The event a "session/update" notification's params stand for, if any.
    static std::optional<ACPEvent> parseSessionUpdate(const QJsonObject& params);
    static ACPPermissionRequest parsePermissionRequest(qint64 requestId, const QJsonObject& params);
    // The modes of a "session/new" result.
    static QList<ACPSessionMode> parseModes(const QJsonObject& result);
    // "stopReason" of a "session/prompt" result, or "unknown".
    static QString stopReason(const QJsonObject& result);

    // One line of at most 140 characters (plus "…") describing a tool's input.
    static std::optional<QString> permissionPreview(const std::optional<QJsonObject>& input);
};

} // namespace vantle
