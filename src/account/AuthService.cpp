/*
 * Signs the user in through the browser and tells the authentication service about a sign-out.
 * signIn() builds the page address from ServiceConfig, waits on m_webAuth and gives the callback
 * address to parseCallback(); cancelSignIn() and isSigningIn() act on that same session.
 * remoteSignOut() goes through m_httpClient instead, which is the local send() unless the
 * constructor was given another transport.
 */
#include "AuthService.h"

#include "HttpClientError.h"

#include "platform/Log.h"
#include "platform/ServiceConfig.h"

#include <QHash>

namespace vantle {

namespace {
constexpr int kTimeoutMs = 60 * 1000;

QCoro::Task<QByteArray> send(AuthService::HttpRequest request) {
    request.request.setTransferTimeout(kTimeoutMs);
    // The request carries a bearer token: never follow it to another origin.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    HttpResponse response;
    try {
        response = co_await defaultHttpExecutor()(std::move(request));
    } catch (const HttpClientError& error) {
        throw AuthService::AuthError::networkError(error.description());
    }
    // An answer without an HTTP status counts as 0, so it fails below as "HTTP 0".
    const int code = response.statusCode.value_or(0);
    if (code < 200 || code > 299)
        throw AuthService::AuthError::networkError(QStringLiteral("HTTP %1").arg(code));
    co_return response.body;
}
} // namespace

AuthService::AuthService(HttpClient httpClient) : m_httpClient(std::move(httpClient)) {}

AuthService& AuthService::shared() {
    // Created on first use and never deleted, so its destructor does not run during program exit,
    // when things it relies on may already be gone.
    static AuthService* instance = new AuthService();
    return *instance;
}

AuthService::HttpClient AuthService::defaultTransport() { return &send; }

QCoro::Task<AuthService::CallbackResult> AuthService::signIn() {
    const QString base = ServiceConfig::serviceUrl();
    if (base.isEmpty())
        throw AuthError::networkError(
            ServiceConfig::notConfiguredMessage(QStringLiteral("The hosted service's address"), "serviceUrl"));
    const QUrl page(base + QStringLiteral("/auth/native"));

    QUrl callback;
    try {
        callback = co_await m_webAuth.start(page, ServiceConfig::urlScheme());
    } catch (const WebAuthSession::Failure& failure) {
        // Cancelling keeps its own kind, so that a screen can tell the user's choice from a real
        // failure; the other kinds all become networkError.
        if (failure.kind() == WebAuthSession::Failure::Kind::cancelled)
            throw AuthError::cancelled();
        throw AuthError::networkError(failure.description());
    }
    const std::optional<CallbackResult> result = parseCallback(callback);
    if (!result)
        throw AuthError::callbackInvalid();
    co_return *result;
}

void AuthService::cancelSignIn() { m_webAuth.cancel(); }

bool AuthService::isSigningIn() const { return m_webAuth.isPending(); }

QCoro::Task<void> AuthService::remoteSignOut(QString accessToken) {
    const QString base = ServiceConfig::authUrl();
    const QString key = ServiceConfig::authAnonKey();
    // Both the address and the key are needed; with either missing no request is made and the
    // caller's sign-out simply continues.
    if (base.isEmpty() || key.isEmpty()) {
        Log::info(QStringLiteral("[AuthService] Remote sign-out skipped: the authentication service is not "
                                 "configured"));
        co_return;
    }
    HttpRequest request;
    request.request.setUrl(QUrl(base + QStringLiteral("/auth/v1/logout")));
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.request.setRawHeader("apikey", key.toUtf8());
    request.request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.method = "POST";
    // Copied: `this` may be gone when the request ends.
    const HttpClient client = m_httpClient;
    try {
        co_await client(std::move(request));
    } catch (...) {
        // Whatever the service says, the local sign-out goes on.
    }
}

// Splits the query into pieces, decodes each name and value, and accepts the result only when all
// four names occur exactly once. Other parameters are ignored.
std::optional<AuthService::CallbackResult> AuthService::parseCallback(const QUrl& url) {
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    QHash<QString, QString> values;
    QHash<QString, int> counts;
    // Split while still encoded, so that a "&" inside a value does not cut it: "email=a%26b" stays
    // one piece and decodes to "a&b".
    for (const QString& piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        // Only the first "=" separates name and value: "access_token=ab==" gives the value "ab==".
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue; // an item without a value
        const QString name = QUrl::fromPercentEncoding(piece.left(eq).toUtf8());
        values.insert(name, QUrl::fromPercentEncoding(piece.mid(eq + 1).toUtf8()));
        ++counts[name];
    }
    static const QString names[] = {QStringLiteral("access_token"), QStringLiteral("refresh_token"),
                                    QStringLiteral("user_id"), QStringLiteral("email")};
    // A parameter given twice is ambiguous: refused.
    for (const QString& name : names) {
        // A count of 0 means missing, 2 or more means repeated. "email=" counts once and gives an
        // empty string, while a bare "email" was skipped above and so counts as missing.
        if (counts.value(name) != 1)
            return std::nullopt;
    }
    return CallbackResult{values[names[0]], values[names[1]], values[names[2]], values[names[3]]};
}

} // namespace vantle
