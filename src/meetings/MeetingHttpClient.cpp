/*
 * Sends one POST and separates "no answer" from "an answer": the first throws, the second is
 * returned with its status for the caller to judge.
 */
#include "MeetingHttpClient.h"

#include "Connectivity.h"
#include "MeetingTransportError.h"

#include "platform/NetworkAccess.h"

#include <QNetworkRequest>

namespace vantle {

QCoro::Task<MeetingHttpClient::Answer> MeetingHttpClient::post(QUrl url, Headers headers, QByteArray body,
                                                               std::chrono::seconds timeout, QPointer<QObject> cancelWith) {
    QNetworkRequest request(url);
    // Qt takes milliseconds, so 120 s becomes 120000. It limits the time without any bytes moving,
    // not the whole transfer.
    request.setTransferTimeout(int(std::chrono::milliseconds(timeout).count()));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    NetworkAccess::Answer answer = co_await NetworkAccess::send(request, "POST", std::move(body), cancelWith.data());
    if (answer.isTransportFailure())
        throw MeetingTransportError(answer.error, answer.errorString, Connectivity::isOffline());
    co_return Answer{answer.status, std::move(answer.body)};
}

} // namespace vantle
