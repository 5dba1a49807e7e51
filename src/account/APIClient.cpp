/*
 * Each API call builds a request, sends it through the stored transport and decodes the body that
 * comes back. The transport owns the status check: the default one runs validateResponse before
 * any body reaches a decoder, so the decoders here only see bodies of 2xx answers. The key calls
 * add a bearer token to the request, while the share calls carry their manage token in the JSON
 * body. All of it runs in coroutines, so failures reach the caller when the returned task is
 * awaited.
 */
#include "APIClient.h"

#include "model/DecodeError.h"
#include "model/JsonCoding.h"
#include "platform/ServiceConfig.h"
#include "platform/ServiceErrorText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace vantle {

namespace {
const QString kAPIKeyPath = QStringLiteral("/api/settings/api-key");
const QString kAnonSharePath = QStringLiteral("/api/anon-share");

QByteArray jsonBody(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QJsonDocument parseJson(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("The reply is not JSON: ") + error.errorString());
    return document;
}

// The text "key" member of a JSON reply, or nothing.
std::optional<QString> keyMember(const QByteArray& body) {
    const QJsonDocument document = parseJson(body);
    const QJsonValue key = document.object().value(QLatin1StringView("key"));
    // For a reply such as [] the object() above is simply empty, so the lookup is harmless. Both
    // [] and {"key":5} give nothing, while text that is not JSON has already thrown in parseJson.
    if (!document.isObject() || !key.isString())
        return std::nullopt;
    return key.toString();
}

AnonShareResponse decodeShareResponse(const QByteArray& body) {
    const QJsonDocument document = parseJson(body);
    if (!document.isObject())
        throw DecodeError(QStringLiteral("AnonShareResponse: the reply is not an object"));
    const QJsonObject object = document.object();
    const JsonReader reader(object, "AnonShareResponse");
    return {reader.string(QLatin1StringView("shareToken")), reader.string(QLatin1StringView("manageToken")),
            reader.string(QLatin1StringView("url"))};
}

// The request is taken by value so that the coroutine frame owns it while the reply is pending.
QCoro::Task<QByteArray> sendValidated(HttpRequest request) {
    const HttpResponse response = co_await defaultHttpExecutor()(std::move(request));
    co_return APIClient::validateResponse(response);
}
} // namespace

APIClient::APIClient(QString baseURL, HttpClient httpClient)
    : m_baseURL(std::move(baseURL)), m_httpClient(std::move(httpClient)) {}

HttpRequest APIClient::makeRequest(const QString& path, QByteArray method) const {
    // Checked before any URL is built, because an empty base would leave only a relative path.
    // Status 0 marks a failure that has no HTTP status.
    if (m_baseURL.isEmpty())
        throw APIError::serverError(
            0, ServiceConfig::notConfiguredMessage(QStringLiteral("The hosted service's address"),
                                                   QStringLiteral("serviceUrl")));
    HttpRequest request;
    // Plain concatenation: the path brings its own leading "/", so a base ending in "/" would
    // double it.
    request.request.setUrl(QUrl(m_baseURL + path));
    request.request.setTransferTimeout(kTimeoutMs);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.method = std::move(method);
    return request;
}

HttpRequest APIClient::authorizedRequest(QByteArray method, const QString& accessToken) const {
    HttpRequest request = makeRequest(kAPIKeyPath, std::move(method));
    request.request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    // The token must never follow a redirect to another host.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QCoro::Task<QByteArray> APIClient::send(HttpRequest request) const {
    // A copy in this frame: the client value may be gone before the reply.
    const HttpClient client = m_httpClient;
    co_return co_await client(std::move(request));
}

QCoro::Task<std::optional<QString>> APIClient::fetchAPIKey(QString accessToken) const {
    const QByteArray body = co_await send(authorizedRequest("GET", accessToken));
    // After the wait only the local body is used, not a member, so this step does not need the
    // client to be alive still.
    co_return keyMember(body);
}

QCoro::Task<QString> APIClient::regenerateAPIKey(QString accessToken) const {
    const QByteArray body = co_await send(authorizedRequest("POST", accessToken));
    const std::optional<QString> key = keyMember(body);
    // Only a missing or non-text key ends here; {"key":""} passes and returns an empty string.
    if (!key)
        throw APIError::decodingError();
    co_return *key;
}

QCoro::Task<AnonShareResponse> APIClient::createAnonShare(QString content) {
    HttpRequest request = makeRequest(kAnonSharePath, "POST");
    request.body = jsonBody({{QStringLiteral("content"), content}});
    const QByteArray body = co_await send(std::move(request));
    co_return decodeShareResponse(body);
}

QCoro::Task<AnonShareResponse> APIClient::updateAnonShare(QString content, QString manageToken) {
    HttpRequest request = makeRequest(kAnonSharePath, "POST");
    request.body = jsonBody({{QStringLiteral("content"), content}, {QStringLiteral("manageToken"), manageToken}});
    const QByteArray body = co_await send(std::move(request));
    co_return decodeShareResponse(body);
}

QCoro::Task<void> APIClient::deleteAnonShare(QString manageToken) {
    HttpRequest request = makeRequest(kAnonSharePath, "DELETE");
    request.body = jsonBody({{QStringLiteral("manageToken"), manageToken}});
    // The reply body is dropped unparsed, so an empty 2xx answer counts as success.
    co_await send(std::move(request));
}

APIClient::HttpClient APIClient::defaultTransport() { return &sendValidated; }

QByteArray APIClient::validateResponse(const HttpResponse& response) {
    if (!response.statusCode)
        throw APIError::serverError(0, QStringLiteral("Invalid response"));
    const int status = *response.statusCode;
    // Tested ahead of the general error path, so the body of a 401 is ignored.
    if (status == 401)
        throw APIError::unauthorized();
    if (status >= 200 && status <= 299)
        return response.body;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() does its work only on conversion to QString, so the text must be stored before
    // hasError() is asked below. With status 502 and the single byte 0xFF as body, the error
    // carries 502 and "Unknown error".
    const QString text = decoder.decode(response.body);
    throw APIError::serverError(status, decoder.hasError() ? QStringLiteral("Unknown error")
                                                           : ServiceErrorText::oneLine(text, status));
}

} // namespace vantle
