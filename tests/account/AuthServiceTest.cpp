/*
 * Exercises AuthService from sign-in to sign-out, with a recorded browser opener and a local HTTP
 * server in place of the real ones. In the sign-in tests the fixture catches the address meant for
 * the browser, the test reads the state value out of it, and a callback address carrying that
 * state goes through UrlSchemeRouter::route, which settles the task signIn returned. Service
 * addresses come from environment variables that last beyond a single test, so the tests that need
 * them set them before the call under test.
 */
#include "support/TaskProbe.h"
#include "support/HttpTestServer.h"
#include "account/AuthService.h"
#include "platform/UrlSchemeRouter.h"
#include "platform/WebAuthSession.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vantle;
using Result = AuthService::CallbackResult;

namespace {
// Records the addresses the sign-in would open in the browser.
class BrowserFixture : public ::testing::Test {
protected:
    // GoogleTest runs this before each test on a new fixture object, so `opened` starts empty and
    // `browserOpens` starts true.
    void SetUp() override {
        // Set again for each test because SignInFailures replaces it with an address that is
        // refused.
        qputenv("VANTLE_SERVICE_URL", "https://service.invalid/");
        // The address is recorded even when `browserOpens` is false, so a failed opening still
        // adds to `opened`.
        WebAuthSession::setBrowserOpener([this](const QUrl& url) {
            opened.append(url);
            return browserOpens;
        });
    }
    // The opener captures `this`; left in place, it would point at a destroyed fixture.
    void TearDown() override { WebAuthSession::setBrowserOpener({}); }

    // Reads the latest attempt. With nothing opened the index is -1, for which QList::value gives
    // an empty QUrl, so the result is an empty string, not a crash.
    QString openedState() const { return QUrlQuery(opened.value(opened.size() - 1)).queryItemValue("state"); }

    // Runs `task` to its end and returns the AuthError it threw.
    static AuthService::AuthError errorOf(QCoro::Task<Result> task) {
        // Only AuthError is caught; another exception type passes through to the calling test.
        try {
            test::await(std::move(task));
        } catch (const AuthService::AuthError& error) {
            return error;
        }
        // The failure is already recorded here, so the value returned below only satisfies the
        // signature: a test that expects callbackInvalid still fails.
        ADD_FAILURE() << "no error";
        return AuthService::AuthError::callbackInvalid();
    }

    // Addresses in the order they were opened, one for each call of the opener.
    QList<QUrl> opened;
    // What the opener reports back; false plays a system where no browser could be started.
    bool browserOpens = true;
};

// Holds no state, so each test joins its own to it. The %40 must come out as "@" in the parsed
// e-mail.
const char* kGoodQuery = "access_token=at&refresh_token=rt&user_id=u1&email=ada%40example.org";
} // namespace

TEST(AuthServiceCallback, ParsesTheFourQueryValues) {
    struct Case {
        const char* url;
        // nullopt means the address must be refused as a whole; no partial result is expected.
        std::optional<Result> expected;
    };
    const Result full{"at", "rt", "u1", "ada@example.org"};
    // Order and extra parameters don't matter, but values in the fragment don't count. "email=" is
    // an empty value and accepted, while a bare "email" or none at all is refused, as is a key
    // given twice. A plus sign stays a plus and is not read as a space: "a+b%2Bc" becomes "a+b+c",
    // whereas "u%201" becomes "u 1".
    const Case cases[] = {
        {"vantle://auth-callback?access_token=at&refresh_token=rt&user_id=u1&email=ada%40example.org", full},
        {"vantle://auth-callback?state=s&user_id=u1&email=ada@example.org&access_token=at&x=1&refresh_token=rt",
         full},
        {"vantle://auth-callback#access_token=at&refresh_token=rt&user_id=u1&email=ada%40example.org",
         std::nullopt},
        {"vantle://auth-callback?access_token=at&refresh_token=rt&user_id=u1", std::nullopt},
        {"vantle://auth-callback?access_token=at&refresh_token=rt&user_id=u1&email", std::nullopt},
        {"vantle://auth-callback?access_token=at&refresh_token=rt&user_id=u1&email=", Result{"at", "rt", "u1", ""}},
        {"vantle://auth-callback?access_token=&refresh_token=&user_id=&email=", Result{"", "", "", ""}},
        {"vantle://auth-callback?access_token=a+b%2Bc&refresh_token=r%3Dt&user_id=u%201&email=e",
         Result{"a+b+c", "r=t", "u 1", "e"}},
        {"vantle://auth-callback?access_token=1&access_token=2&refresh_token=rt&user_id=u1&email=e", std::nullopt},
        {"vantle://auth-callback", std::nullopt},
        {"vantle://auth-callback?", std::nullopt},
        {"vantle://[bad?access_token=at&refresh_token=rt&user_id=u1&email=e", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // StrictMode keeps QUrl from repairing malformed text before parseCallback sees it; the
        // unclosed bracket in the last case gives an invalid QUrl.
        EXPECT_EQ(AuthService::parseCallback(QUrl(QString::fromUtf8(c.url), QUrl::StrictMode)), c.expected);
    }
}

TEST(AuthServiceErrors, Descriptions) {
    EXPECT_EQ(AuthService::AuthError::cancelled().description(), "Sign in was cancelled");
    EXPECT_EQ(AuthService::AuthError::callbackInvalid().description(), "Invalid response from sign in");
    // The detail handed to the factory is appended unchanged after a fixed prefix.
    EXPECT_EQ(AuthService::AuthError::networkError("HTTP 503").description(), "Network error: HTTP 503");
    EXPECT_EQ(AuthService::AuthError::refreshFailed("gone").description(), "Session refresh failed: gone");
}

TEST_F(BrowserFixture, SignInAcceptsOnlyItsOwnStateWhileItWaits) {
    AuthService service;
    const QUrl early(QStringLiteral("vantle://auth-callback?state=x&") + kGoodQuery);
    EXPECT_FALSE(UrlSchemeRouter::route(early)); // nothing is waiting yet

    // The task starts running when it is created, so the browser address is there before anything
    // awaits it.
    auto task = service.signIn();
    ASSERT_EQ(opened.size(), 1);
    // The query is left out of the comparison because its state differs from one attempt to the
    // next.
    EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery), "https://service.invalid/auth/native");
    const QString state = openedState();
    EXPECT_GE(state.size(), 32);
    EXPECT_TRUE(service.isSigningIn());

    // Each address misses in one way: no state, one character too many, a second state before the
    // right one, the state in the fragment, and a foreign scheme. The rest of each is valid, so a
    // refusal can only come from that difference.
    const QString wrongStates[] = {
        QStringLiteral("vantle://auth-callback?") + kGoodQuery,
        QStringLiteral("vantle://auth-callback?state=") + state + "x&" + kGoodQuery,
        QStringLiteral("vantle://auth-callback?state=other&state=") + state + "&" + kGoodQuery,
        QStringLiteral("vantle://auth-callback?") + kGoodQuery + "#state=" + state,
        QStringLiteral("other://auth-callback?state=") + state + "&" + kGoodQuery,
    };
    for (const QString& url : wrongStates)
        EXPECT_FALSE(UrlSchemeRouter::route(QUrl(url))) << url.toStdString();
    // A refused callback must not end the attempt, or a stray address could abort a sign-in that
    // is still waiting.
    EXPECT_TRUE(service.isSigningIn());

    EXPECT_TRUE(UrlSchemeRouter::route(QUrl(QStringLiteral("vantle://auth-callback?state=") + state + "&" + kGoodQuery)));
    EXPECT_EQ(test::await(std::move(task)), (Result{"at", "rt", "u1", "ada@example.org"}));
    EXPECT_FALSE(service.isSigningIn());
    // Once answered, the same callback is refused.
    EXPECT_FALSE(UrlSchemeRouter::route(QUrl(QStringLiteral("vantle://auth-callback?state=") + state + "&" + kGoodQuery)));
}

TEST_F(BrowserFixture, EachAttemptHasItsOwnState) {
    AuthService service;
    auto first = service.signIn();
    const QString firstState = openedState();
    auto second = service.signIn(); // replaces the first, which ends as cancelled
    ASSERT_EQ(opened.size(), 2);
    // Index 1 is the second attempt's address; index 0 still holds the first's.
    const QString secondState = QUrlQuery(opened[1]).queryItemValue("state");
    EXPECT_NE(firstState, secondState);
    EXPECT_EQ(errorOf(std::move(first)).kind(), AuthService::AuthError::Kind::cancelled);

    // The host is "cb" here, not "auth-callback", and the second address below is still accepted:
    // the state picks the attempt, not the host.
    EXPECT_FALSE(UrlSchemeRouter::route(QUrl(QStringLiteral("vantle://cb?state=") + firstState + "&" + kGoodQuery)));
    EXPECT_TRUE(UrlSchemeRouter::route(QUrl(QStringLiteral("vantle://cb?state=") + secondState + "&" + kGoodQuery)));
    EXPECT_EQ(test::await(std::move(second)).userId, "u1");
}

TEST_F(BrowserFixture, SignInFailures) {
    AuthService service;
    {
        SCOPED_TRACE("cancelled by the user");
        auto task = service.signIn();
        // The cancellation comes before the task is awaited; the task keeps the error until
        // errorOf awaits it.
        service.cancelSignIn();
        const auto error = errorOf(std::move(task));
        EXPECT_EQ(error.kind(), AuthService::AuthError::Kind::cancelled);
        EXPECT_EQ(error.description(), "Sign in was cancelled");
    }
    {
        SCOPED_TRACE("callback without e-mail");
        auto task = service.signIn();
        // The state matches, so this callback reaches the waiting attempt and ends it; the missing
        // e-mail then turns the outcome into an error.
        UrlSchemeRouter::route(QUrl(QStringLiteral("vantle://cb?access_token=a&refresh_token=r&user_id=u&state=") +
                                    openedState()));
        EXPECT_EQ(errorOf(std::move(task)).kind(), AuthService::AuthError::Kind::callbackInvalid);
    }
    {
        SCOPED_TRACE("no browser");
        browserOpens = false;
        const auto error = errorOf(service.signIn());
        EXPECT_EQ(error.description(), "Network error: Couldn't open the web browser.");
        // An attempt that failed to start must not leave the service looking busy.
        EXPECT_FALSE(service.isSigningIn());
        browserOpens = true;
    }
    {
        SCOPED_TRACE("no service address");
        // The three blocks above each recorded an address, so the check compares with this count,
        // not with zero.
        const int before = opened.size();
        qputenv("VANTLE_SERVICE_URL", "http://service.invalid"); // plain http off loopback is refused
        const auto error = errorOf(service.signIn());
        EXPECT_EQ(error.kind(), AuthService::AuthError::Kind::networkError);
        EXPECT_TRUE(error.description().startsWith("Network error: The hosted service's address is not set"))
            << error.description().toStdString();
        EXPECT_EQ(opened.size(), before);
    }
}

TEST_F(BrowserFixture, DestroyingTheServiceEndsItsSignInAsCancelled) {
    auto service = std::make_unique<AuthService>();
    auto task = service->signIn();
    // The task outlives its service here, so it has to end with an error and not wait for a
    // callback that can no longer be delivered.
    service.reset();
    EXPECT_EQ(errorOf(std::move(task)).kind(), AuthService::AuthError::Kind::cancelled);
}

TEST(AuthServiceSignOut, SendsOnePostWithTheHeadersAndNoBodyAndSwallowsA401) {
    test::HttpTestServer server([](const auto&) { return test::HttpTestServer::reply(401, R"({"error":"invalid token"})"); });
    qputenv("VANTLE_AUTH_URL", server.baseUrl().toUtf8());
    qputenv("VANTLE_AUTH_ANON_KEY", "anon.key.value");

    AuthService service;
    // An exception from the awaited task would fail the test, so getting past this line is the
    // check that the 401 is swallowed.
    test::await(service.remoteSignOut(QStringLiteral("access-token")));

    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/auth/v1/logout");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("apikey"), "anon.key.value");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer access-token");
    // The default makes a missing header count as "0", since a request without a body may leave
    // the length out.
    EXPECT_EQ(request.headers.value("content-length", "0"), "0");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST(AuthServiceSignOut, UnreachableOrUnconfiguredServiceIsSilent) {
    qputenv("VANTLE_AUTH_URL", test::HttpTestServer::closedBaseUrl().toUtf8());
    qputenv("VANTLE_AUTH_ANON_KEY", "k");
    AuthService service;
    test::await(service.remoteSignOut(QStringLiteral("t")));

    // Only the address is removed and the key stays set, so the missing address alone must be
    // enough to skip the request.
    qunsetenv("VANTLE_AUTH_URL");
    // Capturing starts after the first sign-out, so the message found below can only come from the
    // second.
    testing::internal::CaptureStdout();
    test::await(service.remoteSignOut(QStringLiteral("t")));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[AuthService] Remote sign-out skipped"),
              std::string::npos);
}

TEST(AuthServiceTransport, ReturnsTheBodyOf2xxAndRefusesOtherStatuses) {
    struct Case {
        int status;
        std::optional<QString> error;
    };
    // 200 and 204 lie inside the accepted range, and 300 is the first status past it.
    const Case cases[] = {{200, std::nullopt}, {204, std::nullopt}, {300, "Network error: HTTP 300"},
                          {401, "Network error: HTTP 401"}, {503, "Network error: HTTP 503"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        test::HttpTestServer server(
            [&](const auto&) { return test::HttpTestServer::reply(c.status, c.status == 204 ? "" : "body"); });
        AuthService::HttpRequest request;
        request.request.setUrl(QUrl(server.baseUrl() + "/x"));
        request.method = "GET";
        try {
            const QByteArray body = test::await(AuthService::defaultTransport()(request));
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_FALSE(c.error);
            EXPECT_EQ(body, c.status == 204 ? "" : "body");
        } catch (const AuthService::AuthError& error) {
            // The fallback matches no real description, so an unexpected error in a 2xx case fails
            // and shows its text.
            EXPECT_EQ(error.description(), c.error.value_or("<no error expected>"));
        }
    }
}
