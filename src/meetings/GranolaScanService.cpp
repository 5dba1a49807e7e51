/*
 * Runs one scan against the hosted service, from access token to cards and meetings. It first
 * waits for a valid token, then posts the days and the ids held in the ledger, sorts the answer by
 * HTTP status and decodes the body. The ledger is written last, so a scan that throws on the way
 * records nothing.
 */
#include "GranolaScanService.h"

#include "GranolaAuth.h"
#include "GranolaAuthError.h"
#include "GranolaScanServiceError.h"
#include "MeetingHttpClient.h"
#include "MeetingTransportError.h"
#include "ScanReply.h"
#include "ScannedMeetingLedger.h"

#include "platform/ServiceConfig.h"
#include "platform/ServiceErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <chrono>

namespace vantle {

using namespace std::chrono_literals;

QCoro::Task<GranolaScanResult> GranolaScanService::scan(int days, QString columnId, QPointer<QObject> cancelWith) {
    co_return co_await scan(days, std::move(columnId), GranolaAuth::shared(), Defaults::standard(),
                            std::move(cancelWith));
}

// Both references are used again after the waits, so `auth` and `defaults` must outlive the task.
// The column id is taken by value and lives in the coroutine itself.
QCoro::Task<GranolaScanResult> GranolaScanService::scan(int days, QString columnId, GranolaAuth& auth,
                                                        Defaults& defaults, QPointer<QObject> cancelWith) {
    // A null QPointer can mean "none given" or "already destroyed". Noting which one holds before
    // the first wait lets the check after it throw only when a given object has gone.
    const bool cancellable = !cancelWith.isNull();
    const QString accessToken = co_await auth.validAccessToken();
    if (cancellable && !cancelWith)
        throw MeetingTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));

    const QString base = ServiceConfig::serviceUrl();
    if (base.isEmpty())
        throw GranolaScanServiceError::backend(
            ServiceConfig::notConfiguredMessage(QStringLiteral("The scan service address"), QStringLiteral("serviceUrl")));

    ScannedMeetingLedger ledger(defaults);
    QJsonObject request{
        {QStringLiteral("days"), days},
        {QStringLiteral("scannedMeetingIds"), QJsonArray::fromStringList(ledger.scannedMeetingIds())},
    };
    if (const std::optional<QString> displayName = defaults.string(displayNameDefaultsKey()))
        request.insert(QStringLiteral("displayName"), *displayName);

    const MeetingHttpClient::Headers headers{{"Content-Type", "application/json"},
                                             {"Authorization", "Bearer " + accessToken.toUtf8()}};
    const MeetingHttpClient::Answer answer =
        co_await MeetingHttpClient::post(QUrl(base + QStringLiteral("/api/native/granola/scan")), headers,
                                         QJsonDocument(request).toJson(QJsonDocument::Compact), 120s, cancelWith);

    // An answer without an HTTP status counts as 0, which falls outside 200 to 299 and so ends as
    // a backend error below.
    const int status = answer.status.value_or(0);
    if (status == 401)
        throw GranolaAuthError::notConnected();
    // The service's own message wins when the body has one; otherwise a 500 gives "Scan failed
    // with status 500."
    if (status < 200 || status > 299) {
        const std::optional<QString> message = ScanReply::errorMessage(answer.body);
        throw GranolaScanServiceError::backend(
            message ? ServiceErrorText::oneLine(*message, status)
                    : QStringLiteral("Scan failed with status %1.").arg(status));
    }

    // Decoding comes before the ledger is touched, so an answer that cannot be read leaves its
    // meetings unrecorded.
    const ScanReply reply = ScanReply::decode(answer.body);
    // A disconnect (or a sign-in as someone else) while the answer was on its
    // way: these meetings are not the stored account's to mark as dealt with.
    const std::optional<GranolaToken> stored = auth.loadToken();
    // With no stored token, or a different one, only the recording is skipped; the cards and
    // meetings are still returned.
    if (stored && stored->accessToken == accessToken)
        ledger.recordScannedMeetings(reply.ledgerIds());
    co_return GranolaScanResult{reply.boardCards(columnId), reply.meetings};
}

} // namespace vantle
