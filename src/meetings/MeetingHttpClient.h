#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

namespace vantle {

// The one way the meeting import talks HTTP: a POST with a body, a time-out
// and the default cache policy, redirects followed only within the origin
// (a token in a header or body never reaches another host).
class MeetingHttpClient {
public:
    struct Answer {
        std::optional<int> status; // nothing when the answer was not HTTP
        QByteArray body;
    };

    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // Throws MeetingTransportError when no answer came. Destroying
    // `cancelWith`, when given, aborts the request.
    static QCoro::Task<Answer> post(QUrl url, Headers headers, QByteArray body, std::chrono::seconds timeout,
                                    QPointer<QObject> cancelWith = {});
};

} // namespace vantle
