#include "NetworkAccess.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

namespace vantle {

bool NetworkAccess::Answer::isTransportFailure() const {
    const bool protocolError =
        error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure;
    return !status && error != QNetworkReply::NoError && !protocolError;
}

namespace {
QPointer<QNetworkAccessManager>& sharedManager() {
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

// At the application's end, before its children go: replies still waiting
// for their deferred delete go first, then the manager, whose network thread
// then has nothing of theirs left to clean up.
void releaseManager() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (QNetworkAccessManager* manager = sharedManager().data()) {
        manager->clearConnectionCache();
        delete manager;
    }
}
} // namespace

QNetworkAccessManager& NetworkAccess::manager() {
    QPointer<QNetworkAccessManager>& manager = sharedManager();
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(releaseManager);
    }
    return *manager;
}

QCoro::Task<NetworkAccess::Answer> NetworkAccess::send(QNetworkRequest request, QByteArray method,
                                                       std::optional<QByteArray> body, QObject* cancelWith) {
    if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid())
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* sent =
        body ? manager().sendCustomRequest(request, method, *body) : manager().sendCustomRequest(request, method);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sent, [](QNetworkReply* r) { r->deleteLater(); });
    if (cancelWith)
        QObject::connect(cancelWith, &QObject::destroyed, sent, &QNetworkReply::abort);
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
    // The reply goes before the answer is handed on, not at some later turn
    // of the event loop, which may never come once the program is ending
    // (its network thread's part of the request would be left behind). Out of
    // the reply's finished signal first: it must not be deleted inside it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    delete reply.release();
    co_return answer;
}

} // namespace vantle
