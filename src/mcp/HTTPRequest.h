#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// One request as the local server reads it. Besides the method, the target,
// the body and the Authorization value, only the headers of the loopback
// guard (Host, Origin) and the Accept header (to tell an event-stream GET from
// the health check) are kept.
struct HTTPRequest {
    QString method;
    // The request target exactly as sent, query string included.
    QString path;
    QByteArray body;
    std::optional<QString> authorization;
    QStringList hosts;
    QStringList origins;
    QStringList accepts;
};

} // namespace vantle
