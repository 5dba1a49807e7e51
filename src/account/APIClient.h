#pragma once

#include "APIError.h"
#include "AnonShareAPI.h"
#include "HttpExecutor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

// Client of the hosted web service's JSON API: the user's web API key and the
// anonymous public shares of markdown files. A small value: a base address
// and a transport; each call builds one request, sends it and decodes the
// reply. Failures: APIError (status mapping, missing key), HttpClientError
// (no answer at all), DecodeError (a reply that is not the JSON expected).
class APIClient : public AnonShareAPI {
public:
    using APIError = vantle::APIError;
    // Sends a request and returns the body of a 2xx answer; throws otherwise.
    using HttpClient = std::function<QCoro::Task<QByteArray>(HttpRequest)>;

    static constexpr int kTimeoutMs = 60 * 1000;

    // `baseURL` is scheme and host without a trailing "/"; an empty one
    // (the service is not configured) makes every call fail with a
    // serverError saying so.
    explicit APIClient(QString baseURL, HttpClient httpClient = defaultTransport());

    const QString& baseURL() const { return m_baseURL; }

    // GET /api/settings/api-key: the "key" member, or nothing when the reply
    // is JSON without a text "key".
    QCoro::Task<std::optional<QString>> fetchAPIKey(QString accessToken) const;
    // POST /api/settings/api-key: a new key; a reply without one throws
    // decodingError.
    QCoro::Task<QString> regenerateAPIKey(QString accessToken) const;

    // POST /api/anon-share {"content"}.
    QCoro::Task<AnonShareResponse> createAnonShare(QString content) override;
    // POST /api/anon-share {"content","manageToken"}.
    QCoro::Task<AnonShareResponse> updateAnonShare(QString content, QString manageToken) override;
    // DELETE /api/anon-share {"manageToken"}.
    QCoro::Task<void> deleteAnonShare(QString manageToken) override;

    // The request for `path` under the base address: 60 s time-out and
    // "Content-Type: application/json".
    HttpRequest makeRequest(const QString& path, QByteArray method) const;

    // The default executor followed by validateResponse.
    static HttpClient defaultTransport();
    // Not HTTP: serverError(0, "Invalid response"); 401: unauthorized; 2xx:
    // the body; any other status: serverError with the body as UTF-8 text
    // ("Unknown error" when it is not UTF-8).
    static QByteArray validateResponse(const HttpResponse& response);

private:
    HttpRequest authorizedRequest(QByteArray method, const QString& accessToken) const;
    QCoro::Task<QByteArray> send(HttpRequest request) const;

    QString m_baseURL;
    HttpClient m_httpClient;
};

} // namespace vantle
