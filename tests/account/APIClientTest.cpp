/*
 * Checks APIClient from the outside: what it sends, how it maps statuses and replies to values or
 * errors, and how it treats redirects. Some tests go through the default transport to an
 * HttpTestServer, which records the requests it gets; others hand the client a transport that
 * answers with a fixed body, so no network is involved. Calls are coroutines, run to their end by
 * test::await, or by errorOf when an error is expected.
 */
#include "support/TaskProbe.h"
#include "support/HttpTestServer.h"
#include "account/APIClient.h"
#include "account/HttpClientError.h"
#include "model/DecodeError.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vantle;
using test::HttpTestServer;

namespace {
// Runs `task` to its end and returns the error of type E it threw.
template <typename E, typename T>
std::optional<E> errorOf(QCoro::Task<T> task) {
    // The handler for E has to come first, since an E derived from std::exception would otherwise
    // be taken for another error. A wrong error or none is recorded as a failure and gives
    // nothing, so callers assert the result before they read it.
    try {
        test::await(std::move(task));
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}

// Shared by many tests, which spell out "tok-1" and "man-1" in their expectations; a change here
// has to be made there too.
const QByteArray kShareReply = R"({"shareToken":"tok-1","manageToken":"man-1","url":"https://x.test/n/tok-1"})";

// A client whose transport answers every request with `body` and records it.
struct CannedClient {
    // The transport captures `this`, so the object must stay where it was built: a copy's client
    // would still record into the first object's list.
    explicit CannedClient(QByteArray body)
        : client(QStringLiteral("https://service.invalid"),
                 [this, body](HttpRequest request) -> QCoro::Task<QByteArray> {
                     // The coroutine reaches `this` and `body` through the lambda stored in the
                     // client, so a call has to finish while the CannedClient is alive.
                     sent.append(request);
                     co_return body;
                 }) {}
    // Declared before `client`, so it is built first and destroyed last, and the transport has a
    // list to write to as long as it exists.
    QList<HttpRequest> sent;
    APIClient client;
};
} // namespace

TEST(APIClientRequests, EachOperationSendsItsPathMethodHeadersAndBody) {
    HttpTestServer server([](const HttpTestServer::Request& request) {
        // Tested before the method, so the GET and the POST for the key get the same answer; the
        // delete gets a 204 without a body.
        if (request.target == "/api/settings/api-key")
            return HttpTestServer::reply(200, R"({"key":"key-9"})");
        if (request.method == "DELETE")
            return HttpTestServer::reply(204);
        return HttpTestServer::reply(200, kShareReply);
    });
    APIClient client(server.baseUrl());

    // The two key calls use different tokens, so the recorded headers show that each call sent the
    // one it was given.
    EXPECT_EQ(test::await(client.fetchAPIKey("at-1")), std::optional<QString>("key-9"));
    EXPECT_EQ(test::await(client.regenerateAPIKey("at-2")), "key-9");
    const AnonShareResponse expected{"tok-1", "man-1", "https://x.test/n/tok-1"};
    EXPECT_EQ(test::await(client.createAnonShare("# Notes\nsee a/b \"q\"")), expected);
    EXPECT_EQ(test::await(client.updateAnonShare("v2 é", "man-1")), expected);
    test::await(client.deleteAnonShare("man-1"));

    struct Expected {
        QByteArray method;
        QByteArray path;
        QByteArray authorization; // empty: none sent
        QJsonObject body;         // empty: no body
    };
    // In the order of the calls above, since the loop pairs requests and expectations by index.
    const Expected expectations[] = {
        {"GET", "/api/settings/api-key", "Bearer at-1", {}},
        {"POST", "/api/settings/api-key", "Bearer at-2", {}},
        {"POST", "/api/anon-share", {}, {{"content", "# Notes\nsee a/b \"q\""}}},
        {"POST", "/api/anon-share", {}, {{"content", "v2 é"}, {"manageToken", "man-1"}}},
        {"DELETE", "/api/anon-share", {}, {{"manageToken", "man-1"}}},
    };
    // Asserted, not just expected: the loop runs over the requests, and one too many would read
    // past the end of the array.
    ASSERT_EQ(server.requests().size(), std::size(expectations));
    for (qsizetype i = 0; i < server.requests().size(); ++i) {
        const HttpTestServer::Request& got = server.requests()[i];
        const Expected& want = expectations[i];
        SCOPED_TRACE(want.method.toStdString() + " " + want.path.toStdString());
        EXPECT_EQ(got.method, want.method);
        EXPECT_EQ(got.target, want.path);
        EXPECT_EQ(got.headers.value("content-type"), "application/json");
        EXPECT_EQ(got.headers.value("authorization"), want.authorization);
        // Bodies are compared as parsed JSON, so the order of keys and the spacing do not matter,
        // while the quotes, the line break and the "é" must survive the encoding.
        if (want.body.isEmpty())
            EXPECT_TRUE(got.body.isEmpty()) << got.body.toStdString();
        else
            EXPECT_EQ(test::jsonObject(got.body), want.body) << got.body.toStdString();
    }
}

TEST(APIClientRequests, RequestsCarryTheSixtySecondTimeOut) {
    CannedClient canned(kShareReply);
    test::await(canned.client.createAnonShare("x"));
    // The share reply holds no "key", which fetchAPIKey answers with nothing instead of an error,
    // so one canned body serves both calls.
    test::await(canned.client.fetchAPIKey("t"));
    ASSERT_EQ(canned.sent.size(), 2);
    for (const HttpRequest& request : canned.sent) {
        // Qt counts this time in milliseconds: 60 × 1000.
        EXPECT_EQ(request.request.transferTimeout(), 60000);
        EXPECT_EQ(request.request.url().host(), "service.invalid");
    }
}

TEST(APIClientRequests, UnconfiguredServiceFailsWithoutARequest) {
    CannedClient canned(kShareReply);
    // Only the list of `canned` is used here. This client has an empty base URL, and its transport
    // would leave a trace in that list if it were ever called.
    APIClient client(QString(), [&](HttpRequest request) -> QCoro::Task<QByteArray> {
        canned.sent.append(request);
        co_return QByteArray();
    });
    const auto error = errorOf<APIError>(client.createAnonShare("x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::serverError);
    // The text has to name the setting, as the kind is the same one that error statuses of the
    // service give.
    EXPECT_TRUE(error->description().contains("serviceUrl")) << error->description().toStdString();
    EXPECT_TRUE(canned.sent.isEmpty());
}

// The answers of the service and what the client makes of them, through the
// default transport.
TEST(APIClientStatusMapping, StatusesBecomeTheirErrors) {
    struct Case {
        const char* name;
        QByteArray answer;
        std::optional<APIError> expected; // nothing: success
    };
    // The error text comes from the body. An empty body stays an empty text, bytes that are not
    // UTF-8 give "Unknown error", and "Internal error", a line break and "request id: 42" are
    // joined by a space, the final line break dropped. The 401 is the exception: its "go away" is
    // not used.
    const Case cases[] = {
        {"200", HttpTestServer::reply(200, kShareReply), std::nullopt},
        {"201", HttpTestServer::reply(201, kShareReply), std::nullopt},
        {"401", HttpTestServer::reply(401, "go away"), APIError::unauthorized()},
        {"404", HttpTestServer::reply(404, "No such share"), APIError::serverError(404, "No such share")},
        {"413", HttpTestServer::reply(413, "Payload too large"), APIError::serverError(413, "Payload too large")},
        {"429", HttpTestServer::reply(429, "Too many requests, slow down"),
         APIError::serverError(429, "Too many requests, slow down")},
        {"500 empty", HttpTestServer::reply(500), APIError::serverError(500, "")},
        {"500 not UTF-8", HttpTestServer::reply(500, "\xff\xfe oops"), APIError::serverError(500, "Unknown error")},
        // A proxy's page in front of the service: one line, its title.
        {"502 proxy page",
         HttpTestServer::reply(502, "<!DOCTYPE html>\n<html>\n<head><title>502 Bad Gateway</title>\n"
                                    "<style>body { margin: 0 }</style></head>\n<body><h1>502 Bad Gateway</h1>\n"
                                    "<hr><center>nginx</center>\n</body>\n</html>\n",
                               {{"Content-Type", "text/html"}}),
         APIError::serverError(502, "502 Bad Gateway")},
        {"500 text over lines", HttpTestServer::reply(500, "Internal error\nrequest id: 42\n"),
         APIError::serverError(500, "Internal error request id: 42")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case; its handler refers to `c`, which lives until the end of the
        // same pass.
        HttpTestServer server([&](const HttpTestServer::Request&) { return c.answer; });
        APIClient client(server.baseUrl());
        if (!c.expected) {
            EXPECT_EQ(test::await(client.createAnonShare("x")).shareToken, "tok-1");
            continue;
        }
        const auto error = errorOf<APIError>(client.createAnonShare("x"));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, *c.expected);
        // Compared separately, so that the test does not depend on what the equality of APIError
        // takes into account.
        EXPECT_EQ(error->description(), c.expected->description());
    }
}

TEST(APIClientStatusMapping, DescriptionsAreTheFixedTexts) {
    // Written out as literals: the table above compares with descriptions made by the same class,
    // so a changed wording would go unnoticed there.
    EXPECT_EQ(APIError::unauthorized().description(), "Not authorized. Please sign in again.");
    EXPECT_EQ(APIError::decodingError().description(), "Unexpected response from server.");
    EXPECT_EQ(APIError::serverError(429, "Slow down").description(), "Slow down");
}

TEST(APIClientStatusMapping, UnauthorizedApiKeyRequest) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::reply(401); });
    // The client is a temporary that lives until the end of this statement, and errorOf has
    // awaited the call by then.
    const auto error = errorOf<APIError>(APIClient(server.baseUrl()).regenerateAPIKey("expired"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::unauthorized);
}

// Qt's HTTP layer reports an answer it cannot parse as a closed connection,
// like a dropped one: the network error reaches the caller unchanged. An
// answer without any HTTP status is "Invalid response".
TEST(APIClientStatusMapping, AnswerThatIsNotHttp) {
    // The server sends these bytes as they are, so the answer has no HTTP status line.
    HttpTestServer server([](const HttpTestServer::Request&) { return QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n"); });
    const auto error = errorOf<HttpClientError>(APIClient(server.baseUrl()).createAnonShare("x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::RemoteHostClosedError);

    // Handed straight to validateResponse, with no status set; the error is expected to carry 0 in
    // its place.
    HttpResponse withoutStatus;
    withoutStatus.body = "{}";
    try {
        APIClient::validateResponse(withoutStatus);
        ADD_FAILURE() << "accepted";
    } catch (const APIError& e) {
        EXPECT_EQ(e, APIError::serverError(0, "Invalid response"));
        EXPECT_EQ(e.description(), "Invalid response");
    }
}

TEST(APIClientStatusMapping, NoConnectionThrowsTheNetworkError) {
    // Nothing listens at this address, so the connection is refused. That must stay a network
    // error with a text of its own, and it does not count as being offline.
    APIClient client(HttpTestServer::closedBaseUrl());
    const auto error = errorOf<HttpClientError>(client.deleteAnonShare("m"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(error->isNotConnected());
    EXPECT_FALSE(error->description().isEmpty());
}

TEST(APIClientReplies, ApiKeyRepliesWithoutAKey) {
    struct Case {
        QByteArray reply;
        std::optional<QString> fetched; // what fetchAPIKey gives
    };
    // An empty key is still a key and comes back as an empty text. A null, a number, a missing key
    // or an array instead of an object all count as no key.
    const Case cases[] = {
        {R"({"key":"k-1","other":1})", QString("k-1")},
        {R"({"key":""})", QString("")},
        {R"({"key":null})", std::nullopt},
        {R"({"key":42})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(["k-1"])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        CannedClient canned(c.reply);
        EXPECT_EQ(test::await(canned.client.fetchAPIKey("t")), c.fetched);
        if (c.fetched) {
            EXPECT_EQ(test::await(canned.client.regenerateAPIKey("t")), *c.fetched);
        } else {
            // The same reply that fetchAPIKey answers with nothing is an error here:
            // regenerateAPIKey returns a plain text and has no way to say that there is none.
            const auto error = errorOf<APIError>(canned.client.regenerateAPIKey("t"));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), APIError::Kind::decodingError);
        }
    }
}

TEST(APIClientReplies, TextThatIsNotJsonThrowsTheParserError) {
    // An empty body is no JSON either. Even fetchAPIKey throws for these two, though it puts up
    // with JSON that lacks the key.
    for (const QByteArray& reply : {QByteArray("<html>hi</html>"), QByteArray()}) {
        CannedClient canned(reply);
        EXPECT_TRUE(errorOf<DecodeError>(canned.client.fetchAPIKey("t")));
        EXPECT_TRUE(errorOf<DecodeError>(canned.client.regenerateAPIKey("t")));
        EXPECT_TRUE(errorOf<DecodeError>(canned.client.createAnonShare("x")));
    }
}

TEST(APIClientReplies, ShareReplyNeedsAllThreeTexts) {
    // All four are valid JSON, with a text missing, null, of the wrong type, or the three in an
    // array. Unlike a key reply without its key, they end in a DecodeError and not in an APIError.
    const QByteArray replies[] = {
        R"({"shareToken":"s","manageToken":"m"})",
        R"({"shareToken":"s","manageToken":"m","url":null})",
        R"({"shareToken":"s","manageToken":7,"url":"u"})",
        R"(["s","m","u"])",
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        CannedClient canned(reply);
        EXPECT_TRUE(errorOf<DecodeError>(canned.client.createAnonShare("x")));
        EXPECT_TRUE(errorOf<DecodeError>(canned.client.updateAnonShare("x", "m")));
    }
    // Whatever a delete answers is ignored once the status was accepted.
    CannedClient canned("not json at all");
    test::await(canned.client.deleteAnonShare("m"));
    // Shows that the delete did reach the transport, as the call itself returns nothing to check.
    EXPECT_EQ(canned.sent.size(), 1);
}

TEST(APIClientLifetime, ACallOutlivesTheClientValue) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::reply(200, kShareReply); });
    // Held by pointer so that it can be destroyed between making the task and awaiting it. The
    // call must therefore keep what it needs itself; reaching back into the client would touch
    // freed memory.
    auto client = std::make_unique<APIClient>(server.baseUrl());
    QCoro::Task<AnonShareResponse> task = client->createAnonShare("x");
    client.reset();
    EXPECT_EQ(test::await(std::move(task)).manageToken, "man-1");
}

// The bearer token must never reach another origin through a redirect.
TEST(APIClientRedirects, TokenFollowsOnlySameOriginRedirects) {
    // Answers with a usable key, so a client that followed the redirect would succeed and return
    // "stolen" instead of failing for some other reason.
    HttpTestServer elsewhere([](const HttpTestServer::Request&) {
        return HttpTestServer::reply(200, R"({"key":"stolen"})");
    });
    // Redirects to a path on the same server, which is followed with the token. The
    // "/moved/api-key" path alone gives the key, so getting "same-origin" proves that the second
    // request was made.
    HttpTestServer service([&](const HttpTestServer::Request& request) {
        if (request.target == "/api/settings/api-key")
            return HttpTestServer::reply(302, {}, {{"Location", "/moved/api-key"}});
        if (request.target == "/moved/api-key")
            return HttpTestServer::reply(200, R"({"key":"same-origin"})");
        return HttpTestServer::reply(404);
    });
    APIClient client(service.baseUrl());
    EXPECT_EQ(test::await(client.fetchAPIKey("secret")), std::optional<QString>("same-origin"));
    // The first request and the redirected one; asserted because the next line reads the second.
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[1].headers.value("authorization"), "Bearer secret");

    // A 307 asks for the same method and body again, so following it would pass on the note's text
    // as well as the token. That is why the share call, which sends no token, is tried too.
    HttpTestServer redirecting([&](const HttpTestServer::Request&) {
        return HttpTestServer::reply(307, {}, {{"Location", (elsewhere.baseUrl() + "/grab").toUtf8()}});
    });
    APIClient redirected(redirecting.baseUrl());
    const auto keyError = errorOf<APIError>(redirected.regenerateAPIKey("secret"));
    ASSERT_TRUE(keyError);
    // A redirect that is not followed comes back as an APIError with the redirect's own status.
    EXPECT_EQ(keyError->status(), 307);
    const auto shareError = errorOf<APIError>(redirected.createAnonShare("private"));
    ASSERT_TRUE(shareError);
    EXPECT_EQ(shareError->status(), 307);
    // The errors alone would not rule out that a request went out first; the empty list at the
    // other server does.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
