#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantle {

// One request to a web service: the URL request with its headers and
// attributes, the method, and the body (empty for none).
struct HttpRequest {
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
};

// What came back: the body and, for an HTTP answer, the status and headers.
struct HttpResponse {
    QByteArray body;
    std::optional<int> statusCode; // nothing when the answer was not HTTP
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl url; // the address that answered, after redirects
};

// Performs one request. Looks at no status; failures of the connection itself
// (no connection, refused, time-out, cancelled) throw HttpClientError.
using HttpExecutor = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

// The executor every web client of the program uses, on one network access
// manager of the GUI thread. It adds no header and no time-out of its own.
// Redirects are followed only within the origin of the request unless the
// request sets its own redirect policy, so that an Authorization header or a
// token in the body never reaches another host.
HttpExecutor defaultHttpExecutor();

} // namespace vantle
