#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace vantle {

// The one network access manager every web client of the program shares,
// and the request handling they have in common. GUI thread only.
class NetworkAccess {
public:
    // What came back for one request.
    struct Answer {
        std::optional<int> status; // nothing when the answer was not HTTP
        QList<QNetworkReply::RawHeaderPair> headers; // of an HTTP answer
        QUrl url; // the address that answered, after redirects
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;

        // No answer came at all: no connection, refused, timed out or
        // cancelled. An answer that is not HTTP is not one of these.
        bool isTransportFailure() const;
    };

    static QNetworkAccessManager& manager();

    // Sends `method` with `body` (none when nothing is given) and waits for
    // the whole answer. Redirects are followed only within the origin of the
    // request unless it sets its own redirect policy, so that an
    // Authorization header or a token in the body never reaches another host.
    // When `cancelWith` is given, its destruction aborts the request (the
    // answer is then a cancelled transport failure), so that nothing of the
    // request outlives its owner.
    static QCoro::Task<Answer> send(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
                                    QObject* cancelWith = nullptr);
};

} // namespace vantle
