#pragma once

#include "HttpExecutor.h"

#include "platform/Error.h"
#include "platform/WebAuthSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantle {

// Signs the user in to the hosted service in the browser and sends the
// sign-out request to its authentication service. Keeps no account state:
// the screens store the result in the UserSession.
class AuthService {
public:
    struct CallbackResult {
        QString accessToken;
        QString refreshToken;
        QString userId;
        QString email;
        bool operator==(const CallbackResult&) const = default;
    };

    class AuthError : public Error {
    public:
        enum class Kind { refreshFailed, networkError, cancelled, callbackInvalid };
        static AuthError refreshFailed(const QString& message) {
            return {Kind::refreshFailed, QStringLiteral("Session refresh failed: ") + message};
        }
        static AuthError networkError(const QString& message) {
            return {Kind::networkError, QStringLiteral("Network error: ") + message};
        }
        static AuthError cancelled() { return {Kind::cancelled, QStringLiteral("Sign in was cancelled")}; }
        static AuthError callbackInvalid() {
            return {Kind::callbackInvalid, QStringLiteral("Invalid response from sign in")};
        }
        Kind kind() const { return m_kind; }

    private:
        AuthError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}
        Kind m_kind;
    };

    using HttpRequest = ::vantle::HttpRequest;
    // Sends a request and returns the response body; throws on failure.
    using HttpClient = std::function<QCoro::Task<QByteArray>(HttpRequest)>;

    explicit AuthService(HttpClient httpClient = defaultTransport());

    // The process-wide service, with the default transport.
    static AuthService& shared();

    // Opens "<service>/auth/native" in the browser and waits for its
    // callback. Throws AuthError: cancelled when the user cancels,
    // networkError when the browser cannot be opened or the service address
    // is not configured, callbackInvalid for a callback without a result.
    QCoro::Task<CallbackResult> signIn();
    // Ends a waiting sign-in as cancelled (the waiting screen's Cancel).
    void cancelSignIn();
    bool isSigningIn() const;

    // POST "<auth>/auth/v1/logout" with the access token. Never throws; the
    // answer and every failure are dropped.
    QCoro::Task<void> remoteSignOut(QString accessToken);

    // The four values of a sign-in callback's query, or nothing.
    static std::optional<CallbackResult> parseCallback(const QUrl& url);

    // 2xx gives the body; another status throws networkError "HTTP <n>".
    static HttpClient defaultTransport();

private:
    HttpClient m_httpClient;
    WebAuthSession m_webAuth;
};

} // namespace vantle
