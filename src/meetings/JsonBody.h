#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantle {

// Helpers for reading the answers of Granola's OAuth server and of the scan
// service.

// The JSON value of a whole body, any kind at the top level. Throws
// DecodeError when the body is not JSON.
QJsonValue parseJsonBody(const QByteArray& body);

// The body as text when it is valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& body);

} // namespace vantle
