/*
 * Runs the Granola sign-in end to end against a loopback OAuth server, with a fake browser that
 * only records the URLs it is given. A connect registers a client, opens the authorize URL and
 * waits. The test then plays the browser: it reads the state from the recorded URL and routes a
 * callback with it, after which the connect posts the code to the token endpoint and stores the
 * token. The callback has to come after the browser step, because the state is known only from the
 * opened URL.
 */
#include "support/QtPrinters.h"
#include "GranolaTestSupport.h"
#include "support/TaskProbe.h"

#include "meetings/GranolaAuthError.h"
#include "meetings/PkcePair.h"
#include "model/DecodeError.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

using namespace vantle;
using namespace vantle::test;
using Kind = GranolaAuthError::Kind;

namespace {
class GranolaConnect : public GranolaFixture {
protected:
    // Starts a connect and waits until it has opened the browser.
    std::shared_ptr<TaskProbe<void>> connectUntilBrowser() {
        // The count is taken before the connect starts, so a test with several connects waits for
        // its own URL and not for an earlier one. The wait also ends when the connect is done, as
        // happens when registration fails, so a caller can't take it for granted that opened has
        // grown.
        const qsizetype before = opened.size();
        auto connect = probe(auth.connect());
        EXPECT_TRUE(waitUntil([&] { return opened.size() > before || connect->done; }));
        return connect;
    }

    // The query is passed in already percent-encoded; a value such as "%2B" stays encoded until
    // the receiver decodes it.
    static QUrl callback(const QString& query) {
        return QUrl(QStringLiteral("vantle://granola-auth/callback?") + query, QUrl::StrictMode);
    }

    // A failed ASSERT leaves only this helper. After a timeout the calling test goes on with a
    // connect that isn't done.
    void finish(const std::shared_ptr<TaskProbe<void>>& connect) {
        ASSERT_TRUE(waitUntil([&] { return connect->done; }));
    }
};

// The URL-safe base64 alphabet without padding: "+", "/" and "=" don't match.
const QRegularExpression kUrlSafeBase64(QStringLiteral("^[A-Za-z0-9_-]+$"));
} // namespace

TEST_F(GranolaConnect, RegistersAuthorizesAndExchangesTheCode) {
    // The reply names another client id on purpose. The token checked at the end still carries
    // client-1, so the id from the registration wins over the one in the token answer.
    tokenReply.body = R"({"access_token":"at-new","refresh_token":"rt-new","expires_in":7200,"client_id":"other"})";
    auto connect = connectUntilBrowser();
    ASSERT_EQ(opened.size(), 1);

    const auto registrations = oauth.requestsTo("/oauth2/register");
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_EQ(registrations[0].method, "POST");
    EXPECT_EQ(registrations[0].headers.value("content-type"), "application/json");
    // Whole objects are compared, so an extra key in the registration fails as well as a missing
    // one.
    EXPECT_EQ(QJsonDocument::fromJson(registrations[0].body).object(),
              (QJsonObject{{"client_name", "vantle"},
                           {"redirect_uris", QJsonArray{"vantle://granola-auth/callback"}},
                           {"grant_types", QJsonArray{"authorization_code", "refresh_token"}},
                           {"response_types", QJsonArray{"code"}},
                           {"token_endpoint_auth_method", "none"}}));

    const QUrl authorize = opened[0];
    EXPECT_EQ(authorize.adjusted(QUrl::RemoveQuery).toString(), oauth.baseUrl() + "/oauth2/authorize");
    const auto items = QUrlQuery(authorize).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto& [name, value] : items)
        names << name;
    // queryItems keeps the order of the query, so this also catches a repeated, additional or
    // moved parameter, which the single lookups below would miss.
    EXPECT_EQ(names, (QStringList{"response_type", "client_id", "redirect_uri", "code_challenge",
                                  "code_challenge_method", "scope", "state"}));
    const QUrlQuery query(authorize);
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("client_id"), "client-1");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "vantle://granola-auth/callback");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "openid email profile offline_access");
    const QString challenge = query.queryItemValue("code_challenge");
    // A SHA-256 digest has 256 bits; at 6 bits a character that is 42.7, so 43 characters without
    // padding.
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_TRUE(kUrlSafeBase64.match(challenge).hasMatch());

    // The clock jumps while the browser is open. The stored token must carry this later time,
    // which shows that its age counts from the exchange and not from the start of the connect.
    now = 1'800'000'000;
    // The callback's code decodes to "c+1&1". The connect has to decode it once here and encode it
    // again for the form, where a bare "&" would split the field and a bare "+" would read as a
    // blank.
    ASSERT_TRUE(UrlSchemeRouter::route(callback("code=c%2B1%261&state=" + stateOf(authorize))));
    finish(connect);
    EXPECT_EQ(connect->errorText(), "");

    const auto exchanges = oauth.requestsTo("/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    const auto form = formItems(exchanges[0].body);
    ASSERT_EQ(form.size(), 5);
    const QList<std::pair<QString, QString>> fixed{{"grant_type", "authorization_code"},
                                                   {"code", "c+1&1"},
                                                   {"redirect_uri", "vantle://granola-auth/callback"},
                                                   {"client_id", "client-1"}};
    EXPECT_EQ(form.mid(0, 4), fixed);
    EXPECT_EQ(form[4].first, "code_verifier");
    const QString verifier = form[4].second;
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_TRUE(kUrlSafeBase64.match(verifier).hasMatch());
    // The verifier is random and first leaves the program in the exchange, so it is checked by
    // deriving the challenge from it again. The two must come from the same pair, or the server
    // would refuse the code.
    EXPECT_EQ(PkcePair::challengeFor(verifier), challenge);

    EXPECT_EQ(auth.loadToken(), (GranolaToken{"at-new", QStringLiteral("rt-new"), "client-1", 7200, now}));
}

TEST(GranolaPkce, ChallengeIsTheUrlSafeSha256OfTheVerifier) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(PkcePair::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const PkcePair a = PkcePair::make();
    const PkcePair b = PkcePair::make();
    // Each attempt needs its own verifier, so two pairs made in a row must differ.
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.verifier.size(), 64);
}

TEST_F(GranolaConnect, RegistrationAnswers) {
    struct Case {
        int status;
        const char* body;
        const char* error; // nullptr: the connect goes on to the browser
    };
    // Any readable id lets the connect go on, with 200 as well as 201. An HTML error page is cut
    // down to its title. A client_id that is a number, or a body that is an array, counts as no
    // id, while a body that isn't JSON gives the decoder's own text without the registration
    // prefix.
    const Case cases[] = {
        {201, R"({"client_id":"a"})", nullptr},
        {200, R"({"client_id":"a"})", nullptr},
        {200, R"({"client_id":""})", nullptr},
        {400, "bad redirect", "Granola client registration failed: bad redirect"},
        {500, "", "Granola client registration failed: "},
        {502, "<html><head><title>502 Bad Gateway</title></head>\n<body><h1>502 Bad Gateway</h1></body></html>",
         "Granola client registration failed: 502 Bad Gateway"},
        {201, R"({"client_id":5})", "Granola client registration failed: No client_id in response"},
        {201, R"(["client_id"])", "Granola client registration failed: No client_id in response"},
        {201, "<html>", "The data couldn't be read because it isn't valid JSON."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        registerReply = {c.status, c.body};
        // Emptied so that value(0) below is the URL of this row and not of an earlier one.
        opened.clear();
        auto connect = connectUntilBrowser();
        if (!c.error) {
            EXPECT_EQ(opened.size(), 1);
            EXPECT_EQ(QUrlQuery(opened.value(0)).queryItemValue("client_id"),
                      QJsonDocument::fromJson(c.body)["client_id"].toString());
            // A row that reaches the browser would wait for a callback that never comes.
            // Cancelling ends it, which is why these rows expect the cancelled text.
            auth.cancelConnect();
        }
        finish(connect);
        EXPECT_EQ(connect->errorText(), c.error ? c.error : "Granola connection cancelled.");
    }
    EXPECT_TRUE(oauth.requestsTo("/oauth2/token").isEmpty());
}

TEST_F(GranolaConnect, CallbackNeedsThePendingAttemptsState) {
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x&state=anything"))) << "nothing is pending";

    auto connect = connectUntilBrowser();
    const QString state = stateOf(opened.value(0));
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x&state=wrong")));
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x")));
    // A repeated state is refused even though both values are right. A repeated code is accepted
    // below, and the first one is used.
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x&state=" + state + "&state=" + state)));
    // Gives a wrongly accepted callback time to finish the connect. Without the wait, done could
    // be false just because nothing had run yet.
    spin(50);
    EXPECT_FALSE(connect->done);

    EXPECT_TRUE(UrlSchemeRouter::route(callback("code=first&code=second&state=" + state)));
    finish(connect);
    EXPECT_EQ(connect->errorText(), "");
    // The code is the second field of the form, after grant_type.
    EXPECT_EQ(formItems(oauth.requestsTo("/oauth2/token").value(0).body).value(1).second, "first");
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x&state=" + state))) << "the attempt is over";
}

TEST_F(GranolaConnect, CallbackWithoutCodeFails) {
    for (const char* query : {"error=access_denied", "code", "code="}) {
        SCOPED_TRACE(query);
        auto connect = connectUntilBrowser();
        // The state matches, so route accepts the callback and the attempt ends; the missing code
        // then becomes the connect's error. The URL list isn't emptied between rounds, hence
        // last().
        ASSERT_TRUE(UrlSchemeRouter::route(callback(QString::fromLatin1(query) + "&state=" + stateOf(opened.last()))));
        finish(connect);
        ASSERT_TRUE(connect->errorAs<GranolaAuthError>());
        EXPECT_EQ(connect->errorAs<GranolaAuthError>()->kind(), Kind::tokenExchangeFailed);
        EXPECT_EQ(connect->errorText(), "Token exchange failed: No code in callback URL");
    }
    EXPECT_TRUE(oauth.requestsTo("/oauth2/token").isEmpty());
}

TEST_F(GranolaConnect, ASecondConnectCancelsTheFirst) {
    // The first is still registering when the second starts: it never opens
    // the browser.
    auto early = probe(auth.connect());
    auto waiting = connectUntilBrowser();
    finish(early);
    ASSERT_TRUE(early->errorAs<GranolaAuthError>());
    EXPECT_EQ(early->errorAs<GranolaAuthError>()->kind(), Kind::oauthCancelled);
    // Two connects were started but one URL was opened, and it belongs to the second.
    EXPECT_EQ(opened.size(), 1);

    // The second waits in the browser when a third starts.
    const QString staleState = stateOf(opened.last());
    auto last = connectUntilBrowser();
    finish(waiting);
    EXPECT_EQ(waiting->errorText(), "Granola connection cancelled.");
    // The state of the replaced attempt must not complete the attempt that took its place.
    EXPECT_FALSE(UrlSchemeRouter::route(callback("code=x&state=" + staleState)));

    ASSERT_TRUE(UrlSchemeRouter::route(callback("code=x&state=" + stateOf(opened.last()))));
    finish(last);
    EXPECT_EQ(last->errorText(), "");
    // Of the three connects only the last one reaches the exchange.
    EXPECT_EQ(oauth.requestsTo("/oauth2/token").size(), 1);
    EXPECT_EQ(auth.loadToken()->accessToken, "at-new");
}

// The attempts fail at three points: before a code arrives, by the status of the exchange, and in
// reading a 200 answer. The token may be replaced only once a new one has been read in full, so
// the single comparison at the end covers all three.
TEST_F(GranolaConnect, FailureLeavesTheEarlierTokenAlone) {
    auth.saveToken(tokenObtainedAt(5));
    const auto before = auth.loadToken();

    auto cancelled = connectUntilBrowser();
    auth.cancelConnect();
    finish(cancelled);
    EXPECT_EQ(cancelled->errorText(), "Granola connection cancelled.");

    tokenReply = {400, R"({"error":"invalid_grant"})"};
    auto refused = connectUntilBrowser();
    ASSERT_TRUE(UrlSchemeRouter::route(callback("code=x&state=" + stateOf(opened.last()))));
    finish(refused);
    EXPECT_EQ(refused->errorText(), R"(Token exchange failed: {"error":"invalid_grant"})");

    tokenReply = {200, R"({"token_type":"bearer"})"};
    auto unreadable = connectUntilBrowser();
    ASSERT_TRUE(UrlSchemeRouter::route(callback("code=x&state=" + stateOf(opened.last()))));
    finish(unreadable);
    // The first 60 characters end inside "access_token", ahead of the preview of the body that
    // follows it.
    EXPECT_EQ(unreadable->errorText().left(60),
              "Token exchange failed: Granola token response missing access");
    EXPECT_EQ(auth.loadToken(), before);
}

TEST_F(GranolaConnect, BrowserThatCannotOpenFailsWithItsOwnError) {
    // Replaces the recording opener, so nothing is added to opened here. The failure keeps the
    // browser session's own error type and isn't turned into a GranolaAuthError.
    WebAuthSession::setBrowserOpener([](const QUrl&) { return false; });
    auto connect = probe(auth.connect());
    finish(connect);
    EXPECT_TRUE(connect->errorAs<WebAuthSession::Failure>());
    EXPECT_EQ(connect->errorText(), "Couldn't open the web browser.");
}

// A second launch of the program with the callback address hands it to the
// running instance, which completes the waiting authorization.
TEST_F(GranolaConnect, SecondLaunchDeliversTheCallback) {
    const QString socketPath = sandboxRoot() + "/instance.sock";
    SingleInstance running(socketPath);
    // The socket has to be claimed before the launches below, since the second program is given
    // the same path to find this instance.
    ASSERT_TRUE(running.claim());
    QObject::connect(&running, &SingleInstance::urlReceived, [](const QUrl& url) { UrlSchemeRouter::route(url); });

    const auto launch = [&](const QString& argument) {
        QProcess second;
        // The address comes after another argument, so the second program has to find it among its
        // arguments.
        second.start(vantle::test::builtProgram(VANTLE_SECOND_LAUNCH), {socketPath, "--some-flag", argument});
        // The wait must keep this process's event loop running: the running instance receives the
        // address in it, and QProcess learns there that the program has ended.
        EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
        return second.exitCode();
    };

    auto connect = connectUntilBrowser();
    const QString state = stateOf(opened.value(0));

    // Exit code 0 says only that the address was delivered. Whether it is accepted is decided here
    // by route, whose answer doesn't go back to the second program.
    EXPECT_EQ(launch(callback("code=stolen&state=not-" + state).toString()), 0) << "handed over";
    spin(100);
    EXPECT_FALSE(connect->done) << "a callback with another state is refused";

    EXPECT_EQ(launch(callback("code=from-browser&state=" + state).toString()), 0);
    finish(connect);
    EXPECT_EQ(connect->errorText(), "");
    const auto exchanges = oauth.requestsTo("/oauth2/token");
    // One exchange in all: the refused callback sent nothing to the token endpoint.
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(formItems(exchanges[0].body).value(1), std::make_pair(QString("code"), QString("from-browser")));
    EXPECT_EQ(auth.loadToken()->accessToken, "at-new");
}
