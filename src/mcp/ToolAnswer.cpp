#include "ToolAnswer.h"

#include "HTTPResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cstring>

namespace vantle::ToolAnswer {

namespace {

// The escape of each byte in a JSON string, as Qt's writer makes it; empty
// for a byte that stands for itself. Text from Qt's writer is valid UTF-8,
// so bytes from 0x80 on pass through whole.
using Escapes = std::array<QByteArrayView, 256>;

const Escapes& escapes() {
    static const auto* table = [] {
        static char hex[0x20][7];
        auto* escapes = new Escapes{};
        for (int byte = 0; byte < 0x20; ++byte) {
            std::snprintf(hex[byte], sizeof hex[byte], "\\u%04x", byte);
            (*escapes)[byte] = QByteArrayView(hex[byte], 6);
        }
        (*escapes)['\b'] = "\\b";
        (*escapes)['\f'] = "\\f";
        (*escapes)['\n'] = "\\n";
        (*escapes)['\r'] = "\\r";
        (*escapes)['\t'] = "\\t";
        (*escapes)['"'] = "\\\"";
        (*escapes)['\\'] = "\\\\";
        return escapes;
    }();
    return *table;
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

    const Escapes& table = escapes();
    qsizetype escapedSize = 0;
    for (const char byte : text) {
        const QByteArrayView escape = table[uchar(byte)];
        escapedSize += escape.isEmpty() ? 1 : escape.size();
    }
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
        const QByteArrayView escape = table[uchar(*at)];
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
