#include "ToolAnswer.h"

#include "HTTPResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace vantle::ToolAnswer {

namespace {

// The escape of a byte of the result's JSON text inside a JSON string; empty
// for a byte that stands for itself. That text comes from Qt's writer: its
// control characters are escaped already and it is valid UTF-8, so only the
// quotes and backslashes of its own syntax and escapes need escaping again.
QByteArrayView escapeOf(char byte) {
    switch (byte) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return {};
    }
}

} // namespace

QByteArray response(const QJsonValue& id, const QJsonObject& result) {
    const QByteArray text = QJsonDocument(result).toJson(QJsonDocument::Compact);
    // The id as Qt writes it, from a one-element array.
    const QByteArray idText = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
    // The members in the order Qt writes an object's keys: sorted.
    const QByteArray before =
        R"({"id":)" + idText + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")";
    const QByteArrayView after = R"(","type":"text"}]}})";

    qsizetype escapedSize = text.size();
    for (const char byte : text)
        escapedSize += byte == '"' || byte == '\\';
    const qsizetype bodySize = before.size() + escapedSize + after.size();
    const QByteArray head =
        HTTPResponse::format(200, {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                   {QStringLiteral("Content-Length"), QString::number(bodySize)}});

    QByteArray bytes(head.size() + bodySize, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out](QByteArrayView piece) {
        std::memcpy(out, piece.data(), size_t(piece.size()));
        out += piece.size();
    };
    put(head);
    put(before);
    const char* plain = text.constData();
    const char* const end = plain + text.size();
    for (const char* at = plain; at != end; ++at) {
        const QByteArrayView escape = escapeOf(*at);
        if (escape.isEmpty())
            continue;
        put(QByteArrayView(plain, at - plain));
        put(escape);
        plain = at + 1;
    }
    put(QByteArrayView(plain, end - plain));
    put(after);
    Q_ASSERT(out == bytes.constData() + bytes.size());
    return bytes;
}

} // namespace vantle::ToolAnswer
