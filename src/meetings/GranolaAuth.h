#pragma once

#include "GranolaToken.h"

#include "platform/Defaults.h"
#include "platform/SharedFlight.h"
#include "platform/WebAuthSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vantle {

// The user's connection to Granola: the browser authorization that gets a
// token (dynamic client registration, PKCE with S256, a per-attempt state),
// the stored token, and a refresh shortly before it expires that runs at
// most once at a time. Lives on the GUI thread. Errors are GranolaAuthError,
// MeetingTransportError (no answer), DecodeError (an answer that is not
// JSON) and WebAuthSession::Failure (the browser could not be opened).
class GranolaAuth : public QObject {
    Q_OBJECT
public:
    explicit GranolaAuth(Defaults& defaults = Defaults::standard(), QObject* parent = nullptr);
    ~GranolaAuth() override;

    // The process-wide authorizer, made on first use.
    static GranolaAuth& shared();

    static QString tokenDefaultsKey() { return QStringLiteral("granolaTokenData"); }
    static QString redirectUri() { return QStringLiteral("vantle://granola-auth/callback"); }

    // Nothing when no entry is stored or it cannot be read.
    std::optional<GranolaToken> loadToken() const;
    void saveToken(const GranolaToken& token);

    // Reads a token endpoint answer; `obtainedAt` is left 0 for the caller.
    static GranolaToken parseTokenResponse(const QByteArray& body, const QString& fallbackClientId,
                                           const std::optional<QString>& fallbackRefreshToken);

    // The stored access token, refreshed first when it expires within 60
    // seconds; callers arriving during a refresh share its result.
    QCoro::Task<QString> validAccessToken();
    // Exchanges the stored refresh token for a new token and stores it. A
    // refusal (400, 401, 403) removes the stored token; a server error or no
    // answer keeps it.
    QCoro::Task<QString> refreshAccessToken();

    // Registers a client, lets the user authorize it in the browser and
    // stores the token. A later connect or cancelConnect() ends a running one
    // with oauthCancelled. Nothing is stored unless every step succeeds.
    QCoro::Task<void> connect();
    void cancelConnect();

private:
    // One token refresh that every caller needing a token meanwhile awaits.
    using RefreshFlight = SharedFlight<QString>;

    Defaults& m_defaults;
    WebAuthSession m_activeAuthSession;
    std::shared_ptr<RefreshFlight> m_refreshTask;
    quint64 m_connectAttempt = 0;
};

} // namespace vantle
