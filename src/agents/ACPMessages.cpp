/*
 * Translates between JSON-RPC objects and the client's own types, doing no input or output itself.
 * The builders return whole messages or just their params, which the connection wraps and writes;
 * the parsers take objects the connection has already decoded and return events, permission
 * requests, modes or a stop reason. Parsing is lenient: a field that is missing or of the wrong
 * type gets a default where one makes sense, and otherwise the parser returns nothing.
 */
#include "ACPMessages.h"

#include "platform/Text.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace vantle {

namespace {

const QString kJsonRpc = QStringLiteral("2.0");

// A missing key, a null and a value of another type all give nullopt, so callers handle them in
// one way; an empty string still counts as a value.
std::optional<QString> stringField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QJsonObject> objectField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// The array's elements when every one of them is an object, else none.
std::optional<QList<QJsonObject>> objectArray(const QJsonValue& value) {
    // One stray element discards the whole list: [{}, 3] gives nullopt, while [] gives an empty
    // list. Callers can thus tell a malformed array from an empty one.
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

// Content without a string "text" yields no event. The block's "type" is not consulted.
std::optional<ACPEvent> chunkEvent(const QJsonObject& update, bool thought) {
    const auto content = objectField(update, QStringLiteral("content"));
    if (!content)
        return std::nullopt;
    const auto text = stringField(*content, QStringLiteral("text"));
    if (!text)
        return std::nullopt;
    if (thought)
        return ACPEvent{ACPEvent::AgentThought{*text}};
    return ACPEvent{ACPEvent::AgentText{*text}};
}

// The tool's name where the adapter states it: "toolName", the Claude
// adapter's "_meta.claudeCode.toolName", or its "name".
std::optional<QString> declaredToolName(const QJsonObject& toolCall) {
    // The order is the precedence: a later place is looked at only when the earlier ones hold no
    // string.
    if (auto name = stringField(toolCall, QStringLiteral("toolName")))
        return name;
    if (const auto meta = objectField(toolCall, QStringLiteral("_meta"))) {
        if (const auto claudeCode = objectField(*meta, QStringLiteral("claudeCode"))) {
            if (auto name = stringField(*claudeCode, QStringLiteral("toolName")))
                return name;
        }
    }
    return stringField(toolCall, QStringLiteral("name"));
}

} // namespace

// Both file capabilities are declined because the connection serves no file requests: it answers
// any request other than one for permission with unsupportedMethod().
QJsonObject ACPMessages::initializeParams() {
    return QJsonObject{
        {"protocolVersion", 1},
        {"clientCapabilities",
         QJsonObject{{"fs", QJsonObject{{"readTextFile", false}, {"writeTextFile", false}}}}},
    };
}

QJsonObject ACPMessages::newSessionParams(const QString& cwd, const QJsonArray& mcpServers) {
    return QJsonObject{{"cwd", cwd}, {"mcpServers", mcpServers}};
}

// The prompt is a list of content blocks; the user's text travels unaltered as a single block.
QJsonObject ACPMessages::promptParams(const QString& sessionId, const QString& text) {
    return QJsonObject{
        {"sessionId", sessionId},
        {"prompt", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
    };
}

QJsonObject ACPMessages::setModeParams(const QString& sessionId, const QString& modeId) {
    return QJsonObject{{"sessionId", sessionId}, {"modeId", modeId}};
}

QJsonObject ACPMessages::request(qint64 id, const QString& method, const QJsonObject& params) {
    return QJsonObject{{"jsonrpc", kJsonRpc}, {"id", id}, {"method", method}, {"params", params}};
}

// Without an "id" this is a notification: the adapter sends no reply, so nothing may wait for one
// in the table of pending requests.
QJsonObject ACPMessages::cancelNotification(const QString& sessionId) {
    return QJsonObject{{"jsonrpc", kJsonRpc},
                       {"method", "session/cancel"},
                       {"params", QJsonObject{{"sessionId", sessionId}}}};
}

// The id must be the one the adapter sent with its request, since that is how it matches the
// answer. The outer "outcome" is the result's field, the inner one names the kind of answer.
QJsonObject ACPMessages::permissionSelected(qint64 requestId, const QString& optionId) {
    return QJsonObject{
        {"jsonrpc", kJsonRpc},
        {"id", requestId},
        {"result", QJsonObject{{"outcome", QJsonObject{{"outcome", "selected"}, {"optionId", optionId}}}}},
    };
}

QJsonObject ACPMessages::permissionCancelled(qint64 requestId) {
    return QJsonObject{
        {"jsonrpc", kJsonRpc},
        {"id", requestId},
        {"result", QJsonObject{{"outcome", QJsonObject{{"outcome", "cancelled"}}}}},
    };
}

// Takes the id as the JSON value that arrived, so that it is echoed unchanged. The code -32601 is
// JSON-RPC's "method not found".
QJsonObject ACPMessages::unsupportedMethod(const QJsonValue& id, const QString& method) {
    return QJsonObject{
        {"jsonrpc", kJsonRpc},
        {"id", id},
        {"error", QJsonObject{{"code", -32601}, {"message", QStringLiteral("Method not supported: ") + method}}},
    };
}

QJsonObject ACPMessages::httpMCPServer(const QString& name, const QString& url,
                                       const std::optional<QString>& bearerToken) {
    QJsonObject entry{{"type", "http"}, {"name", name}, {"url", url}};
    // Without a token the "headers" key is left out altogether, not sent as an empty list.
    if (bearerToken) {
        entry.insert("headers", QJsonArray{QJsonObject{{"name", "Authorization"},
                                                       {"value", QStringLiteral("Bearer ") + *bearerToken}}});
    }
    return entry;
}

// JSON has one number type, so 7 and 7.0 both give 7, while 7.5, "7" and null give nullopt.
std::optional<qint64> ACPMessages::integerId(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer tells neighbouring integers apart.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Nullopt covers unknown kinds as well as malformed updates; the connection then drops the update
// silently, so a kind this client does not know does no harm to the session.
std::optional<ACPEvent> ACPMessages::parseSessionUpdate(const QJsonObject& params) {
    const auto update = objectField(params, QStringLiteral("update"));
    if (!update)
        return std::nullopt;
    const auto kind = stringField(*update, QStringLiteral("sessionUpdate"));
    if (!kind)
        return std::nullopt;

    if (*kind == QLatin1String("agent_message_chunk"))
        return chunkEvent(*update, false);
    if (*kind == QLatin1String("agent_thought_chunk"))
        return chunkEvent(*update, true);
    if (*kind == QLatin1String("tool_call")) {
        const auto id = stringField(*update, QStringLiteral("toolCallId"));
        if (!id)
            return std::nullopt;
        // A new call gets default texts, as there is no earlier state to fall back on. An update,
        // below, keeps missing fields empty instead, so that a default never passes for a reported
        // change.
        return ACPEvent{ACPEvent::ToolCall{
            *id,
            stringField(*update, QStringLiteral("title")).value_or(QStringLiteral("Tool call")),
            stringField(*update, QStringLiteral("status")).value_or(QStringLiteral("pending")),
            permissionPreview(objectField(*update, QStringLiteral("rawInput"))),
        }};
    }
    if (*kind == QLatin1String("tool_call_update")) {
        const auto id = stringField(*update, QStringLiteral("toolCallId"));
        if (!id)
            return std::nullopt;
        ACPEvent::ToolCallUpdate event{
            *id,
            stringField(*update, QStringLiteral("status")),
            stringField(*update, QStringLiteral("title")),
            permissionPreview(objectField(*update, QStringLiteral("rawInput"))),
        };
        // An update that changes nothing representable is dropped: an id with only a "content"
        // field makes no event.
        if (!event.status && !event.title && !event.preview)
            return std::nullopt;
        return ACPEvent{std::move(event)};
    }
    if (*kind == QLatin1String("current_mode_update")) {
        const auto modeId = stringField(*update, QStringLiteral("currentModeId"));
        if (!modeId)
            return std::nullopt;
        return ACPEvent{ACPEvent::ModeChanged{*modeId}};
    }
    return std::nullopt;
}

// Always returns a request, however little the params hold, because the adapter waits for an
// answer to this id.
ACPPermissionRequest ACPMessages::parsePermissionRequest(qint64 requestId, const QJsonObject& params) {
    const auto toolCall = objectField(params, QStringLiteral("toolCall"));
    ACPPermissionRequest request;
    request.requestId = requestId;
    request.title = (toolCall ? stringField(*toolCall, QStringLiteral("title")) : std::nullopt)
                        .value_or(QStringLiteral("Claude asks for permission"));
    if (toolCall)
        request.declaredToolName = declaredToolName(*toolCall);
    // Falls back to the title for display, while declaredToolName stays empty, so the two cases
    // can still be told apart.
    request.toolName = request.declaredToolName.value_or(request.title);
    // An element that is no object leaves the request without options; an object lacking
    // "optionId" costs only that one option.
    if (const auto options = objectArray(params.value(QStringLiteral("options")))) {
        for (const QJsonObject& json : *options) {
            if (auto option = ACPPermissionRequest::Option::fromJson(json))
                request.options.append(std::move(*option));
        }
    }
    if (toolCall)
        request.preview = permissionPreview(objectField(*toolCall, QStringLiteral("rawInput")));
    return request;
}

// The id is required because permissionSelected() must send it back; the name is only a label, so
// the id can stand in for it.
std::optional<ACPPermissionRequest::Option> ACPPermissionRequest::Option::fromJson(const QJsonObject& json) {
    const auto optionId = stringField(json, QStringLiteral("optionId"));
    if (!optionId)
        return std::nullopt;
    return Option{
        *optionId,
        stringField(json, QStringLiteral("name")).value_or(*optionId),
        stringField(json, QStringLiteral("kind")).value_or(QStringLiteral("allow_once")),
    };
}

std::optional<ACPSessionMode> ACPSessionMode::fromJson(const QJsonObject& json) {
    const auto id = stringField(json, QStringLiteral("id"));
    if (!id)
        return std::nullopt;
    return ACPSessionMode{
        *id,
        stringField(json, QStringLiteral("name")).value_or(*id),
        stringField(json, QStringLiteral("description")).value_or(QString()),
    };
}

// An empty list means that the adapter offered no modes or that the field could not be read.
QList<ACPSessionMode> ACPMessages::parseModes(const QJsonObject& result) {
    QList<ACPSessionMode> modes;
    const auto modesObject = objectField(result, QStringLiteral("modes"));
    if (!modesObject)
        return modes;
    const auto available = objectArray(modesObject->value(QStringLiteral("availableModes")));
    if (!available)
        return modes;
    for (const QJsonObject& json : *available) {
        if (auto mode = ACPSessionMode::fromJson(json))
            modes.append(std::move(*mode));
    }
    return modes;
}

// The connection passes on a reply without an object result as an empty object, which ends up here
// as "unknown".
QString ACPMessages::stopReason(const QJsonObject& result) {
    return stringField(result, QStringLiteral("stopReason")).value_or(QStringLiteral("unknown"));
}

// Condenses a tool's raw input into one line for the user: the most telling string field, or the
// whole input as compact JSON when no listed key holds a string.
std::optional<QString> ACPMessages::permissionPreview(const std::optional<QJsonObject>& input) {
    if (!input || input->isEmpty())
        return std::nullopt;

    // Listed by precedence: {"path": "/a", "command": "ls"} gives "ls", whatever the order in the
    // JSON.
    static const QString keys[] = {"command", "prompt", "query",     "url",       "message", "text",
                                   "content", "pattern", "file_path", "path",      "title"};
    std::optional<QString> text;
    for (const QString& key : keys) {
        // Each miss resets the text to nullopt, so after the loop it is set only if a key matched.
        // A value that is no string is passed over: {"command": ["ls"], "path": "/a"} gives "/a".
        if ((text = stringField(*input, key)))
            break;
    }
    if (!text)
        text = QString::fromUtf8(QJsonDocument(*input).toJson(QJsonDocument::Compact));

    // Built once and reused. The Unicode option lets \s match spaces beyond ASCII too, such as the
    // no-break space.
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString line = text->replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(whitespaceRun, QStringLiteral(" "));
    line = text::trimmedWhitespace(line);
    if (line.isEmpty())
        return std::nullopt;
    // Counted in grapheme clusters, so the cut never splits a combined character or an emoji. A
    // line of 140 stays whole; one of 141 becomes its first 140 plus an ellipsis.
    if (text::graphemeCount(line) > 140)
        return text::graphemePrefix(line, 140) + QChar(0x2026);
    return line;
}

} // namespace vantle
