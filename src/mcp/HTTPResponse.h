#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace vantle::HTTPResponse {

using Headers = QList<QPair<QString, QString>>;

// The reason phrase of the status line; "Unknown" for a status this server
// does not use.
QString reasonPhrase(int status);

// The bytes of one response: the status line (with reasonPhrase), "Connection:
// close", the given headers, the empty line and the body. No Content-Length is
// added here.
QByteArray format(int status, const Headers& headers = {}, const QByteArray& body = {});

// A response whose body is `object` as compact JSON, with Content-Type and
// Content-Length set (replacing any given header of either name).
QByteArray json(int status, const QJsonObject& object, Headers headers = {});

} // namespace vantle::HTTPResponse
