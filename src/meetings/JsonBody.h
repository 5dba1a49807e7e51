#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace vantle {

// The JSON value of a whole body, any kind at the top level. Throws
// DecodeError when the body is not JSON.
QJsonValue parseJsonBody(const QByteArray& body);

} // namespace vantle
