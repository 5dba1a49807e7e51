#include "HttpExecutor.h"

#include "HttpClientError.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

namespace vantle {

namespace {
QNetworkAccessManager& networkManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

bool isProtocolError(QNetworkReply::NetworkError code) {
    return code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure;
}

QCoro::Task<HttpResponse> execute(HttpRequest request) {
    QNetworkRequest& req = request.request;
    if (!req.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid())
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // An empty body must not turn a GET into a request with a body.
    QNetworkReply* sent = request.body.isEmpty()
                              ? networkManager().sendCustomRequest(req, request.method)
                              : networkManager().sendCustomRequest(req, request.method, request.body);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sent,
                                                                         [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    HttpResponse response;
    response.url = reply->url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.statusCode = status.toInt();
        response.headers = reply->rawHeaderPairs();
    } else if (reply->error() != QNetworkReply::NoError && !isProtocolError(reply->error())) {
        throw HttpClientError(reply->error(), reply->errorString());
    }
    // Without a status the answer was not HTTP (an unparsable answer, or a
    // scheme other than http); whatever body it had is passed on.
    response.body = reply->readAll();
    co_return response;
}
} // namespace

HttpExecutor defaultHttpExecutor() { return &execute; }

} // namespace vantle
