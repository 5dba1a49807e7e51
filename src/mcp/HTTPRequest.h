#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// One request as the local server reads it. Besides the method, the target,
// the body and the Authorization value, only the headers of the loopback
// guard (Host, Origin), the Accept header (to tell an event-stream GET from
// the health check) and whether a Transfer-Encoding was sent are kept.
struct HTTPRequest {
    QString method;
    // The request target exactly as sent, query string included.
    QString path;
    QByteArray body;
    std::optional<QString> authorization;
    QStringList hosts;
    QStringList origins;
    QStringList accepts;
    // A Transfer-Encoding header was sent: the body is framed in a way this
    // server does not read, so it is answered 501 without its body.
    bool transferEncoded = false;
};

} // namespace vantle
