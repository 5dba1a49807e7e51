/*
 * Follows the Granola token through storage, the reading of token answers and the refresh. Loading
 * understands two spellings of the keys, saving writes one, and parseTokenResponse fills what an
 * answer leaves out from the fallbacks it is given. validAccessToken ties these together: it
 * returns the stored token while enough time is left, and otherwise refreshes it at the loopback
 * server and stores the result. The outcome depends on the stored entry and the fixed clock, so
 * both have to be set before the call.
 */
#include "support/QtPrinters.h"
#include "GranolaTestSupport.h"
#include "support/TaskProbe.h"

#include "meetings/GranolaAuthError.h"
#include "meetings/MeetingTransportError.h"
#include "model/DecodeError.h"
#include "support/TestUtil.h"

#include <QJsonObject>

using namespace vantle;
using namespace vantle::test;
using Kind = GranolaAuthError::Kind;

namespace {
using GranolaTokenStore = GranolaFixture;
using GranolaTokenRefresh = GranolaFixture;

// Runs a task to its end and keeps only its error text; the value of a task that succeeds is
// dropped. The task is moved into the probe, so it can't be used again by the caller.
QString runToError(QCoro::Task<QString> task) {
    auto result = probe(std::move(task));
    EXPECT_TRUE(waitUntil([&] { return result->done; }));
    return result->errorText();
}
} // namespace

TEST_F(GranolaTokenStore, ReadsCurrentAndOlderKeys) {
    struct Case {
        const char* stored;
        std::optional<GranolaToken> expected;
    };
    // A missing field gets a default: no refresh token, an empty client id, 3600 seconds and an
    // obtained time of 0. A field of the wrong type isn't defaulted but makes the whole entry
    // unreadable, so "3600" as a string gives no token.
    const Case cases[] = {
        {R"({"access_token":"a","refresh_token":"r","client_id":"c","expires_in":100,"obtained_at":5.5})",
         GranolaToken{"a", QStringLiteral("r"), "c", 100, 5.5}},
        {R"({"accessToken":"a","refreshToken":"r","clientId":"c","expiresIn":100,"obtainedAt":5.5})",
         GranolaToken{"a", QStringLiteral("r"), "c", 100, 5.5}},
        // The current key wins; each field falls back on its own.
        {R"({"access_token":"a","accessToken":"b","expiresIn":90})", GranolaToken{"a", std::nullopt, "", 90, 0}},
        {R"({"access_token":"a"})", GranolaToken{"a", std::nullopt, "", 3600, 0}},
        {R"({"access_token":"","accessToken":"b"})", std::nullopt},
        {R"({"refresh_token":"r"})", std::nullopt},
        {R"({"access_token":"a","expires_in":"3600"})", std::nullopt},
        {R"({"access_token":"a","obtained_at":"now"})", std::nullopt},
        {R"(["access_token"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        storeTokenJson(c.stored);
        EXPECT_EQ(auth.loadToken(), c.expected);
    }
    // The same text loads when it is stored as bytes, as a row above shows, so it is the type of
    // the entry that is refused here.
    defaults.setString(GranolaAuth::tokenDefaultsKey(), R"({"access_token":"a"})");
    EXPECT_EQ(auth.loadToken(), std::nullopt) << "a string value is not the token's data";
}

TEST_F(GranolaTokenStore, SavesWithTheCurrentKeys) {
    auth.saveToken(GranolaToken{"a", std::nullopt, "c", 60, 12.25});
    const QJsonObject stored = QJsonDocument::fromJson(*defaults.data(GranolaAuth::tokenDefaultsKey())).object();
    // A token without a refresh token is saved without that key, not with a null; comparing whole
    // objects shows it.
    EXPECT_EQ(stored, (QJsonObject{{"access_token", "a"}, {"client_id", "c"}, {"expires_in", 60}, {"obtained_at", 12.25}}));
    auth.saveToken(GranolaToken{"a", QStringLiteral("r"), "c", 60, 12.25});
    EXPECT_EQ(auth.loadToken()->refreshToken, QStringLiteral("r"));
}

TEST(GranolaTokenResponse, ReadsEitherKeyAndNumbersInSeveralForms) {
    struct Case {
        const char* body;
        GranolaToken expected;
    };
    // The fallbacks differ from all values in the answers, so the result shows where each field
    // came from.
    const std::optional<QString> fallbackRefresh = QStringLiteral("rt-fallback");
    // Answers are read more leniently than stored tokens. "7200" and "+7200" count as numbers and
    // 7200.9 is cut to 7200. "72 00" can't be read, so the other spelling supplies 50, and 1e300
    // is out of range and gives the default of 3600. The obtained time stays 0, because the parser
    // doesn't look at the clock; its caller fills that in.
    const Case cases[] = {
        {R"({"access_token":"a","refresh_token":"r","client_id":"c","expires_in":7200})",
         {"a", QStringLiteral("r"), "c", 7200, 0}},
        {R"({"accessToken":"a","refreshToken":"r","clientId":"c","expiresIn":7200})",
         {"a", QStringLiteral("r"), "c", 7200, 0}},
        {R"({"access_token":"","accessToken":"b","refresh_token":""})", {"b", fallbackRefresh, "client-fallback", 3600, 0}},
        {R"({"access_token":"a","expires_in":"7200"})", {"a", fallbackRefresh, "client-fallback", 7200, 0}},
        {R"({"access_token":"a","expires_in":"+7200"})", {"a", fallbackRefresh, "client-fallback", 7200, 0}},
        {R"({"access_token":"a","expires_in":7200.9})", {"a", fallbackRefresh, "client-fallback", 7200, 0}},
        {R"({"access_token":"a","expires_in":"72 00","expiresIn":50})", {"a", fallbackRefresh, "client-fallback", 50, 0}},
        {R"({"access_token":"a","expires_in":1e300})", {"a", fallbackRefresh, "client-fallback", 3600, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(GranolaAuth::parseTokenResponse(c.body, "client-fallback", fallbackRefresh), c.expected);
    }
}

TEST(GranolaTokenResponse, RefusesAnswersWithoutAnAccessToken) {
    // Gives the error's text, or a marker when the body was accepted, so that a failed comparison
    // explains itself. Only GranolaAuthError is caught; another exception would end the test,
    // which is why the DecodeError case stands apart below.
    const auto failure = [](const QByteArray& body) -> QString {
        try {
            GranolaAuth::parseTokenResponse(body, "c", std::nullopt);
        } catch (const GranolaAuthError& error) {
            EXPECT_EQ(error.kind(), Kind::tokenExchangeFailed);
            return error.description();
        }
        return QStringLiteral("(no error)");
    };
    // These bodies are valid JSON of the wrong kind, which is a different failure from text that
    // isn't JSON.
    EXPECT_EQ(failure("[1]"), "Token exchange failed: Granola token response was not a JSON object.");
    EXPECT_EQ(failure("\"text\""), "Token exchange failed: Granola token response was not a JSON object.");
    EXPECT_EQ(failure(R"({"error":"x"})"),
              R"(Token exchange failed: Granola token response missing access_token. Preview: {"error":"x"})");
    // The body has 10 + 300 + 2 = 312 characters. The preview stops after 200, that is the opening
    // 10 and 190 of the letters, and nothing marks the cut.
    const QByteArray longBody = R"({"error":")" + QByteArray(300, 'e') + R"("})";
    EXPECT_EQ(failure(longBody), "Token exchange failed: Granola token response missing access_token. Preview: " +
                                     QString::fromLatin1(longBody.left(200)));
    // Other secrets in the reply never reach the error text.
    const QString withSecrets = failure(R"({"error":"x","refresh_token":"r-secret","id_token":"i-secret"})");
    EXPECT_FALSE(withSecrets.contains("r-secret")) << withSecrets.toStdString();
    EXPECT_FALSE(withSecrets.contains("i-secret")) << withSecrets.toStdString();
    // The preview isn't dropped altogether: the error field has to stay readable.
    EXPECT_TRUE(withSecrets.contains(R"("error":"x")")) << withSecrets.toStdString();
    EXPECT_THROW(GranolaAuth::parseTokenResponse("<html>", "c", std::nullopt), DecodeError);
}

TEST_F(GranolaTokenRefresh, RefreshesOnlyWithinSixtySecondsOfExpiry) {
    auth.saveToken(tokenObtainedAt(1000, 3600));
    // The token expires at 1000 + 3600 = 4600. At 4540 exactly 60 seconds are left and it is still
    // used; one second later, with 59 left, it is refreshed.
    now = 1000 + 3540;
    auto fresh = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return fresh->done; }));
    EXPECT_EQ(fresh->value, "at-old");
    EXPECT_TRUE(oauth.requests().isEmpty());

    now = 1000 + 3541;
    auto refreshed = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return refreshed->done; }));
    EXPECT_EQ(refreshed->value, "at-new");
    EXPECT_EQ(oauth.requests().size(), 1);
    // The answer names no client, so the id of the old token is kept, and the obtained time is the
    // clock's at the refresh.
    EXPECT_EQ(auth.loadToken(), (GranolaToken{"at-new", QStringLiteral("rt-new"), "client-old", 7200, now}));
}

TEST_F(GranolaTokenRefresh, ConcurrentCallersShareOneRefresh) {
    // Obtained at 0, the token expired long before the fixed clock's time, so each caller needs a
    // refresh.
    auth.saveToken(tokenObtainedAt(0));
    auto first = probe(auth.validAccessToken());
    // No event loop runs between these calls, so the first refresh can't have been answered yet
    // and the later callers have to join it.
    auto second = probe(auth.validAccessToken());
    auto third = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done && third->done; }));
    for (const auto& caller : {first, second, third})
        EXPECT_EQ(caller->value, "at-new");
    EXPECT_EQ(oauth.requestsTo("/oauth2/token").size(), 1);

    // Once the refresh is over, a later expiry starts a new one.
    now += 7200;
    // The refreshed token lasts 7200 seconds and the clock has moved on by just that, so no time
    // is left on it. The finished refresh must not be handed out again.
    auto later = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return later->done; }));
    EXPECT_EQ(oauth.requestsTo("/oauth2/token").size(), 2);
}

TEST_F(GranolaTokenRefresh, ConcurrentCallersShareOneFailure) {
    tokenReply = {400, "invalid_grant"};
    auth.saveToken(tokenObtainedAt(0));
    auto first = probe(auth.validAccessToken());
    auto second = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->errorText(), "Token refresh failed: invalid_grant");
    // The second caller gets the error of the refresh it joined and doesn't send the refused token
    // again.
    EXPECT_EQ(second->errorText(), "Token refresh failed: invalid_grant");
    EXPECT_EQ(oauth.requestsTo("/oauth2/token").size(), 1);
}

TEST_F(GranolaTokenRefresh, SendsAStrictlyEncodedForm) {
    // The values are full of characters that mean something in a form: "+" would read as a blank,
    // "&" and "=" would split the field, and "%" would start an escape. They come back unchanged
    // from formItems only if each was percent-encoded.
    auth.saveToken(GranolaToken{"at", QStringLiteral("r+1&x=2%3 ;y"), "client/1:a", 3600, 0});
    EXPECT_EQ(runToError(auth.refreshAccessToken()), "");
    const auto requests = oauth.requestsTo("/oauth2/token");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    const QList<std::pair<QString, QString>> expected{
        {"grant_type", "refresh_token"}, {"refresh_token", "r+1&x=2%3 ;y"}, {"client_id", "client/1:a"}};
    EXPECT_EQ(formItems(requests[0].body), expected);
}

TEST_F(GranolaTokenRefresh, AnswerStatusDecidesWhetherTheTokenStays) {
    struct Case {
        std::optional<int> status; // nothing: the server cannot be reached
        bool tokenKept;
    };
    // 400, 401 and 403 mean that the server refuses this refresh token, so it is removed. The
    // other statuses and a failed connection say nothing about the token itself; it stays, and a
    // later call can try again.
    const Case cases[] = {{400, false}, {401, false}, {403, false}, {404, true},
                          {429, true},  {500, true},  {503, true},  {std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.value_or(0));
        // Saved again for each row, because a refusal in the row before has removed it.
        auth.saveToken(tokenObtainedAt(0));
        if (c.status) {
            tokenReply = {*c.status, "refused"};
            // The address is set in each row, so no row depends on the one the row before has left
            // behind.
            qputenv("VANTLE_GRANOLA_OAUTH_URL", oauth.baseUrl().toUtf8());
        } else {
            qputenv("VANTLE_GRANOLA_OAUTH_URL", HttpTestServer::closedBaseUrl().toUtf8());
        }
        auto result = probe(auth.validAccessToken());
        ASSERT_TRUE(waitUntil([&] { return result->done; }));
        if (c.status) {
            ASSERT_TRUE(result->errorAs<GranolaAuthError>());
            EXPECT_EQ(result->errorAs<GranolaAuthError>()->kind(), Kind::refreshFailed);
        } else {
            // Without an answer the transport's own error comes through and isn't reported as a
            // refused refresh.
            EXPECT_TRUE(result->errorAs<MeetingTransportError>());
        }
        EXPECT_EQ(auth.loadToken().has_value(), c.tokenKept);
        if (!c.tokenKept) {
            // With the token gone, the next call asks the user to connect and doesn't repeat the
            // refresh error.
            EXPECT_EQ(runToError(auth.validAccessToken()), "Granola not connected. Open Profile → Granola to connect.");
        }
    }
}

TEST_F(GranolaTokenRefresh, KeepsWhatTheAnswerLeavesOutAndRewritesOlderKeys) {
    // There is no obtained time, so it loads as 0 and the token counts as expired; the first use
    // refreshes it.
    storeTokenJson(R"({"accessToken":"at-old","refreshToken":"rt-old","clientId":"client-old","expiresIn":60})");
    // Refresh token and client id are left out here, so both have to be carried over from the
    // stored token.
    tokenReply = {200, R"({"access_token":"at-2","expires_in":"7200"})"};
    auto result = probe(auth.validAccessToken());
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, "at-2");
    EXPECT_EQ(auth.loadToken(), (GranolaToken{"at-2", QStringLiteral("rt-old"), "client-old", 7200, now}));
    const QJsonObject stored = QJsonDocument::fromJson(*defaults.data(GranolaAuth::tokenDefaultsKey())).object();
    // QJsonObject returns its keys sorted, hence this order. The older spellings must be gone: the
    // entry is written anew and not merged.
    EXPECT_EQ(stored.keys(), (QStringList{"access_token", "client_id", "expires_in", "obtained_at", "refresh_token"}));

    // A malformed answer fails the refresh and changes nothing.
    tokenReply = {200, R"({"token_type":"bearer"})"};
    const auto before = auth.loadToken();
    // The text speaks of an exchange although this is a refresh, since parseTokenResponse raises
    // the same error for both.
    EXPECT_EQ(runToError(auth.refreshAccessToken()).left(22), "Token exchange failed:");
    // Unlike a refusal by status, an answer that can't be used leaves the old token in place.
    EXPECT_EQ(auth.loadToken(), before);
}

TEST_F(GranolaTokenRefresh, WithoutRefreshTokenIsNotConnectedAndKeepsTheEntry) {
    // The token has expired and there is nothing to refresh it with, so the call fails before any
    // request is sent.
    auth.saveToken(GranolaToken{"at", std::nullopt, "c", 3600, 0});
    EXPECT_EQ(runToError(auth.validAccessToken()), "Granola not connected. Open Profile → Granola to connect.");
    // The entry stays, since no server has refused it.
    EXPECT_TRUE(auth.loadToken());
    EXPECT_TRUE(oauth.requests().isEmpty());
    defaults.remove(GranolaAuth::tokenDefaultsKey());
    // With no entry at all the caller sees the same text, so the message alone doesn't tell the
    // two cases apart.
    EXPECT_EQ(runToError(auth.validAccessToken()), "Granola not connected. Open Profile → Granola to connect.");
}
