#include "NetworkAccess.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

namespace vantle {

bool NetworkAccess::Answer::isTransportFailure() const {
    const bool protocolError =
        error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure;
    return !status && error != QNetworkReply::NoError && !protocolError;
}

QNetworkAccessManager& NetworkAccess::manager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QCoro::Task<NetworkAccess::Answer> NetworkAccess::send(QNetworkRequest request, QByteArray method,
                                                       std::optional<QByteArray> body) {
    if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid())
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* sent =
        body ? manager().sendCustomRequest(request, method, *body) : manager().sendCustomRequest(request, method);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sent,
                                                                         [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    Answer answer;
    answer.url = reply->url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.status = status.toInt();
        answer.headers = reply->rawHeaderPairs();
    }
    answer.error = reply->error();
    answer.errorString = reply->errorString();
    // Without a status the answer was not HTTP (an unparsable answer, or a
    // scheme other than http); whatever body it had is passed on.
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace vantle
