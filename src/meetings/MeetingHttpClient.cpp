#include "MeetingHttpClient.h"

#include "MeetingTransportError.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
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
} // namespace

QCoro::Task<MeetingHttpClient::Answer> MeetingHttpClient::post(QUrl url, Headers headers, QByteArray body,
                                                               std::chrono::seconds timeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(int(std::chrono::milliseconds(timeout).count()));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        networkManager().post(request, body), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        answer.status = status.toInt();
    else if (reply->error() != QNetworkReply::NoError && !isProtocolError(reply->error()))
        throw MeetingTransportError(reply->error(), reply->errorString());
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace vantle
