/*
 * Builds whole HTTP/1.1 responses as byte arrays. json serialises the object, settles the two
 * headers that describe the body and hands over to format, which puts the status line, headers and
 * body in wire order.
 */
#include "HTTPResponse.h"

#include <QJsonDocument>

namespace vantle::HTTPResponse {

QString reasonPhrase(int status) {
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 202: return QStringLiteral("Accepted");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 413: return QStringLiteral("Payload Too Large");
    case 501: return QStringLiteral("Not Implemented");
    case 503: return QStringLiteral("Service Unavailable");
    default: return QStringLiteral("Unknown");
    }
}

QByteArray format(int status, const Headers& headers, const QByteArray& body) {
    QString head = QStringLiteral("HTTP/1.1 ") + QString::number(status) + u' ' + reasonPhrase(status) +
                   QStringLiteral("\r\nConnection: close\r\n");
    for (const auto& [name, value] : headers)
        head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    // The empty line ends the head and is needed even when no headers were given.
    head += QStringLiteral("\r\n");
    return head.toUtf8() + body;
}

QByteArray json(int status, const QJsonObject& object, Headers headers) {
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Names are matched without regard to case, so a given "content-type" goes too and neither
    // header can appear twice.
    headers.removeIf([](const auto& header) {
        return header.first.compare(u"Content-Type", Qt::CaseInsensitive) == 0 ||
               header.first.compare(u"Content-Length", Qt::CaseInsensitive) == 0;
    });
    headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    // The length counts bytes, not characters: {"a":"é"} has 9 characters but 10 bytes in UTF-8.
    headers.append({QStringLiteral("Content-Length"), QString::number(body.size())});
    return format(status, headers, body);
}

} // namespace vantle::HTTPResponse
