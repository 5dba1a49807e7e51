/*
 * Signs in to Granola by OAuth, keeps the token as JSON in the defaults, and hands out access
 * tokens, renewing them when they run out. connect registers a client, sends the user to the
 * authorisation page and trades the returned code for a token; validAccessToken serves the stored
 * token or shares one refresh among its callers. The token is read from the defaults at each use.
 * The object may be gone after a wait, so the coroutines check a QPointer before they touch it
 * again.
 */
#include "GranolaAuth.h"

#include "FormEncoding.h"
#include "GranolaAuthError.h"
#include "JsonBody.h"
#include "MeetingHttpClient.h"
#include "PkcePair.h"

#include "model/DecodeError.h"
#include "platform/Clock.h"
#include "platform/ServiceConfig.h"
#include "platform/ServiceErrorText.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <cmath>

namespace vantle {

using namespace std::chrono_literals;

namespace {
constexpr auto kRequestTimeout = 60s;
const char* const kScope = "openid email profile offline_access";
const QString kOAuthUrlKey = QStringLiteral("granolaOAuthUrl");

QString oauthBaseUrl() { return ServiceConfig::granolaOAuthUrl(); }

QString notConfigured() {
    return ServiceConfig::notConfiguredMessage(QStringLiteral("Granola's OAuth server address"), kOAuthUrlKey);
}

MeetingHttpClient::Headers contentType(const char* type) { return {{"Content-Type", type}}; }

// The body of a refusal as the detail of its error: one line, an HTML page
// as its title.
QString bodyText(const MeetingHttpClient::Answer& answer) {
    // A body that is not valid UTF-8 counts as empty text, and an answer without a status as
    // status 0.
    return ServiceErrorText::oneLine(text::strictUtf8(answer.body).value_or(QString()),
                                     answer.status.value_or(0));
}

// A member that is a JSON string and not empty.
std::optional<QString> textMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

// A member that is a JSON number (a fraction cut off) or a string holding a
// decimal integer with an optional sign. Numbers beyond the integer range
// count as absent.
std::optional<qint64> numberMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // 9.2e18 lies just below 2^63 (about 9.223e18), so the conversion cannot overflow. 3599.9
        // gives 3599.
        if (std::isfinite(number) && std::abs(number) < 9.2e18)
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        // toLongLong skips blanks around the number, so the pattern is what refuses " 3600"; `ok`
        // refuses digits that overflow.
        if (decimal.match(text).hasMatch() && ok)
            return number;
    }
    return std::nullopt;
}

// The first of two members of the same kind that is there.
template <typename T>
std::optional<T> either(std::optional<T> first, std::optional<T> second) {
    return first ? first : second;
}

// The value of the first query item named exactly `name`; nothing when there
// is no such item or it has no value.
std::optional<QString> firstQueryValue(const QUrl& url, const QString& name) {
    if (!url.hasQuery())
        return std::nullopt;
    // Split while still encoded and decoded afterwards, so a "%26" inside a value does not cut it
    // in two.
    for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString itemName = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (itemName != name)
            continue;
        // Both "code" and "code=" end the search here; a later item of the same name is not looked
        // at.
        if (eq < 0 || eq == item.size() - 1)
            return std::nullopt;
        // Only percent escapes are decoded: a "+" stays a plus and does not become a blank.
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

// Registers this program as a public client; returns the client id.
QCoro::Task<QString> registerClient(QString baseUrl) {
    const QJsonObject request{
        {QStringLiteral("client_name"), QStringLiteral("vantle")},
        {QStringLiteral("redirect_uris"), QJsonArray{GranolaAuth::redirectUri()}},
        {QStringLiteral("grant_types"), QJsonArray{QStringLiteral("authorization_code"), QStringLiteral("refresh_token")}},
        {QStringLiteral("response_types"), QJsonArray{QStringLiteral("code")}},
        {QStringLiteral("token_endpoint_auth_method"), QStringLiteral("none")},
    };
    const MeetingHttpClient::Answer answer =
        co_await MeetingHttpClient::post(QUrl(baseUrl + QStringLiteral("/oauth2/register")),
                                         contentType("application/json"),
                                         QJsonDocument(request).toJson(QJsonDocument::Compact), kRequestTimeout);
    // A missing status equals neither number, so an answer that is not HTTP fails here too.
    if (answer.status != 201 && answer.status != 200)
        throw GranolaAuthError::registrationFailed(bodyText(answer));
    const QJsonValue reply = parseJsonBody(answer.body);
    const QJsonValue clientId = reply.toObject().value(QStringLiteral("client_id"));
    if (!reply.isObject() || !clientId.isString())
        throw GranolaAuthError::registrationFailed(QStringLiteral("No client_id in response"));
    co_return clientId.toString();
}
} // namespace

GranolaAuth::GranolaAuth(Defaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults) {}

GranolaAuth::~GranolaAuth() = default;

GranolaAuth& GranolaAuth::shared() {
    static QPointer<GranolaAuth> instance;
    // The application object owns the instance. The QPointer turns null when that deletes it, so a
    // later call makes a new one instead of using a dead pointer.
    if (!instance)
        instance = new GranolaAuth(Defaults::standard(), QCoreApplication::instance());
    return *instance;
}

// Missing, malformed and undecodable data all read as no token, so callers treat them alike, as
// not connected.
std::optional<GranolaToken> GranolaAuth::loadToken() const {
    const std::optional<QByteArray> data = m_defaults.data(tokenDefaultsKey());
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return GranolaToken::fromJson(document.object());
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void GranolaAuth::saveToken(const GranolaToken& token) {
    m_defaults.setData(tokenDefaultsKey(), QJsonDocument(token.toJson()).toJson(QJsonDocument::Compact));
}

namespace {
// The start of a token reply for an error text. A reply that carries other
// secrets (a refresh or id token) is shown with their values hidden, since the
// text reaches the user and the log.
QString secretFreePreview(const QJsonObject& reply, const QByteArray& body) {
    QJsonObject shown = reply;
    bool hidden = false;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        const QString key = it.key().toLower();
        // Matched anywhere in the lower-cased key, so "refresh_token" and "clientSecret" are
        // caught, and so is a harmless "token_type".
        if (key.contains(QLatin1String("token")) || key.contains(QLatin1String("secret"))) {
            it.value() = QStringLiteral("<redacted>");
            hidden = true;
        }
    }
    // With something hidden, the preview is the object written anew; otherwise it is the body as
    // received, provided that is valid UTF-8.
    const auto text = hidden ? std::optional(QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)))
                             : text::strictUtf8(body);
    return text ? text::graphemePrefix(*text, 200) : QStringLiteral("<non-utf8>");
}
} // namespace

// Reads the snake_case members first and their camelCase forms second. obtainedAt is not set here:
// both callers stamp it before saving, and the expiry test depends on it.
GranolaToken GranolaAuth::parseTokenResponse(const QByteArray& body, const QString& fallbackClientId,
                                             const std::optional<QString>& fallbackRefreshToken) {
    const QJsonValue reply = parseJsonBody(body);
    if (!reply.isObject())
        throw GranolaAuthError::tokenExchangeFailed(QStringLiteral("Granola token response was not a JSON object."));
    const QJsonObject object = reply.toObject();

    GranolaToken token;
    const auto accessToken = either(textMember(object, "access_token"), textMember(object, "accessToken"));
    if (!accessToken) {
        throw GranolaAuthError::tokenExchangeFailed(
            QStringLiteral("Granola token response missing access_token. Preview: ") + secretFreePreview(object, body));
    }
    token.accessToken = *accessToken;
    // A refresh reply may leave out the refresh token, in which case the old one stays in use.
    // connect passes no fallback, so its token may have none.
    token.refreshToken = either(either(textMember(object, "refresh_token"), textMember(object, "refreshToken")),
                                fallbackRefreshToken);
    token.clientId =
        either(textMember(object, "client_id"), textMember(object, "clientId")).value_or(fallbackClientId);
    // A lifetime that is absent or unreadable counts as one hour.
    token.expiresIn = either(numberMember(object, "expires_in"), numberMember(object, "expiresIn")).value_or(3600);
    return token;
}

QCoro::Task<QString> GranolaAuth::validAccessToken() {
    const std::optional<GranolaToken> token = loadToken();
    if (!token)
        throw GranolaAuthError::notConnected();
    // The token is served until 60 seconds before it expires, which leaves time for the request
    // that uses it. With a lifetime of 3600 obtained at 1000, the last moment is 4540.
    if (Clock::now() - token->obtainedAt <= double(token->expiresIn) - 60.0)
        co_return token->accessToken;

    // Callers that come during a refresh wait for its outcome rather than send the same refresh
    // token again. The local pointer keeps the flight alive, and this object is not touched after
    // the wait.
    if (const std::shared_ptr<RefreshFlight> running = m_refreshTask) {
        RefreshFlight::Awaiter finished = running->wait();
        co_await finished;
        co_return running->result();
    }

    const auto flight = std::make_shared<RefreshFlight>();
    // Stored before the first wait, so that a caller arriving meanwhile finds the flight and joins
    // it.
    m_refreshTask = flight;
    QPointer<GranolaAuth> self(this);
    try {
        flight->succeed(co_await refreshAccessToken());
    } catch (...) {
        // The error goes into the flight rather than straight out, so those waiting are told as
        // well and the clean-up below still runs.
        flight->fail(std::current_exception());
    }
    // `self` is tested first because the object may have ended during the refresh; the comparison
    // keeps a different flight from being cleared.
    if (self && self->m_refreshTask == flight)
        self->m_refreshTask.reset();
    co_return flight->result();
}

QCoro::Task<QString> GranolaAuth::refreshAccessToken() {
    const std::optional<GranolaToken> stored = loadToken();
    // A stored token without a refresh token cannot be renewed, so once it expires the user has to
    // connect again.
    if (!stored || !stored->refreshToken)
        throw GranolaAuthError::notConnected();
    const QString base = oauthBaseUrl();
    if (base.isEmpty())
        throw GranolaAuthError::refreshFailed(notConfigured());

    const QByteArray body = formEncoded({
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *stored->refreshToken},
        {QStringLiteral("client_id"), stored->clientId},
    });
    // `stored` and `body` belong to the coroutine and outlive the wait; members are reached only
    // through `self` afterwards.
    QPointer<GranolaAuth> self(this);
    const MeetingHttpClient::Answer answer = co_await MeetingHttpClient::post(
        QUrl(base + QStringLiteral("/oauth2/token")), contentType("application/x-www-form-urlencoded"), body,
        kRequestTimeout);
    if (!self)
        throw GranolaAuthError::notConnected();

    // A reconnect while the request ran stored another token: leave it be.
    const bool sameTokenStored = self->loadToken() == stored;
    if (answer.status == 200) {
        // The old client id and refresh token fill in for whatever the reply leaves out.
        GranolaToken fresh = parseTokenResponse(answer.body, stored->clientId, stored->refreshToken);
        fresh.obtainedAt = Clock::now();
        // When another token was stored meanwhile, the fresh one still serves this caller but is
        // not saved over it.
        if (sameTokenStored)
            self->saveToken(fresh);
        co_return fresh.accessToken;
    }
    // Only a refusal of the grant disconnects; a server in trouble or an
    // answer that is not HTTP leaves the token for the next try.
    const bool refused = answer.status == 400 || answer.status == 401 || answer.status == 403;
    // Removing the token makes later calls report not connected instead of repeating a refused
    // refresh.
    if (refused && sameTokenStored)
        self->m_defaults.remove(tokenDefaultsKey());
    throw GranolaAuthError::refreshFailed(bodyText(answer));
}

// Each stage is followed by stillWanted, so an attempt that has been replaced or cancelled stops
// with oauthCancelled and saves nothing. An existing token stays in place until the new one is
// saved at the end.
QCoro::Task<void> GranolaAuth::connect() {
    QPointer<GranolaAuth> self(this);
    // Counted up before the cancel, so if cancelling resumes an older attempt at once, that
    // attempt already finds itself replaced.
    const quint64 attempt = ++m_connectAttempt;
    m_activeAuthSession.cancel();
    // A later connect, an explicit cancel or the end of this object ends
    // this attempt at its next step.
    const auto stillWanted = [self, attempt] {
        if (!self || self->m_connectAttempt != attempt)
            throw GranolaAuthError::oauthCancelled();
    };

    const QString base = oauthBaseUrl();
    if (base.isEmpty())
        throw GranolaAuthError::registrationFailed(notConfigured());

    // Each attempt registers anew. The id it gets is needed for the authorisation, the code
    // exchange and later refreshes, which is why it is stored with the token.
    const QString clientId = co_await registerClient(base);
    stillWanted();

    // A new pair for each attempt: the challenge travels in the browser address, the verifier only
    // with the code exchange, where the server matches the two.
    const PkcePair pkce = PkcePair::make();
    // Strict parsing makes a malformed address fail the isValid check below instead of being
    // quietly repaired.
    QUrl authorizeUrl(base + QStringLiteral("/oauth2/authorize"), QUrl::StrictMode);
    authorizeUrl.setQuery(QString::fromLatin1(formEncoded({
                              {QStringLiteral("response_type"), QStringLiteral("code")},
                              {QStringLiteral("client_id"), clientId},
                              {QStringLiteral("redirect_uri"), redirectUri()},
                              {QStringLiteral("code_challenge"), pkce.challenge},
                              {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                              {QStringLiteral("scope"), QString::fromLatin1(kScope)},
                          })),
                          QUrl::StrictMode);
    if (!authorizeUrl.isValid())
        throw GranolaAuthError::registrationFailed(QStringLiteral("Could not build authorization URL"));

    QUrl callback;
    try {
        callback = co_await m_activeAuthSession.start(authorizeUrl, ServiceConfig::urlScheme());
    } catch (const WebAuthSession::Failure& failure) {
        // A cancelled session gives the same error as a replaced attempt; other failures pass on
        // unchanged.
        if (failure.kind() == WebAuthSession::Failure::Kind::cancelled)
            throw GranolaAuthError::oauthCancelled();
        throw;
    }
    stillWanted();

    const std::optional<QString> code = firstQueryValue(callback, QStringLiteral("code"));
    // A callback that carries only an error, such as a refused consent, ends here too.
    if (!code)
        throw GranolaAuthError::tokenExchangeFailed(QStringLiteral("No code in callback URL"));

    // OAuth requires the same redirect address here as in the authorisation request.
    const QByteArray exchange = formEncoded({
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), *code},
        {QStringLiteral("redirect_uri"), redirectUri()},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("code_verifier"), pkce.verifier},
    });
    const MeetingHttpClient::Answer answer = co_await MeetingHttpClient::post(
        QUrl(base + QStringLiteral("/oauth2/token")), contentType("application/x-www-form-urlencoded"), exchange,
        kRequestTimeout);
    // Checked before the answer is read, so a replaced attempt neither reports the server's
    // refusal nor overwrites a newer token.
    stillWanted();
    if (answer.status != 200)
        throw GranolaAuthError::tokenExchangeFailed(bodyText(answer));

    GranolaToken token = parseTokenResponse(answer.body, clientId, std::nullopt);
    // The registered id wins over any id in the reply, since the code was issued to that client.
    token.clientId = clientId;
    token.obtainedAt = Clock::now();
    // `self` is valid here: stillWanted has tested it and nothing has waited since.
    self->saveToken(token);
}

void GranolaAuth::cancelConnect() {
    // The counter ends an attempt that is waiting for the server, at its next check; the cancel
    // below ends one that is waiting for the user.
    ++m_connectAttempt;
    m_activeAuthSession.cancel();
}

} // namespace vantle
