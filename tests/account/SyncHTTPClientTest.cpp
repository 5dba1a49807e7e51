/*
 * Runs requests through SyncHTTPClient's httpClient against local test servers and compares what
 * was sent with what came back. A request is built by requestFor, run to its end with test::await,
 * and then judged by its response or by the HttpClientError it throws. The servers record what
 * reaches them, so a test can also show that a request was never made.
 */
#include "support/TaskProbe.h"
#include "support/HttpTestServer.h"
#include "account/HttpClientError.h"
#include "account/SyncHTTPClient.h"

#include <gtest/gtest.h>

using namespace vantle;
using test::HttpTestServer;

namespace {
HttpRequest requestFor(const QString& url, QByteArray method = "GET", QByteArray body = {}) {
    HttpRequest request;
    request.request.setUrl(QUrl(url));
    request.method = std::move(method);
    request.body = std::move(body);
    return request;
}
} // namespace

// The executor hands back whatever status came, and adds nothing of its own.
TEST(SyncHTTPClientExecutor, PassesEveryStatusAndBodyThrough) {
    const int statuses[] = {200, 401, 404, 500};
    // A fresh server for each status keeps its request list to this round, so the size check of 1
    // also rules out a silent retry after 401 or 500.
    for (const int status : statuses) {
        SCOPED_TRACE(status);
        HttpTestServer server([&](const HttpTestServer::Request&) {
            return HttpTestServer::reply(status, "body " + QByteArray::number(status), {{"X-Trace", "t-1"}});
        });
        const SyncHTTPClient client{server.baseUrl()};
        const HttpResponse response =
            test::await(client.httpClient(requestFor(client.baseURL + "/sync/push", "POST", R"({"rows":[]})")));
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(response.body, "body " + QByteArray::number(status));
        EXPECT_TRUE(response.headers.contains({"X-Trace", "t-1"}));

        ASSERT_EQ(server.requests().size(), 1);
        const HttpTestServer::Request& sent = server.requests()[0];
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, "/sync/push");
        EXPECT_EQ(sent.body, R"({"rows":[]})");
        // requestFor sets no headers, so either of these could only have been added on the way
        // out.
        EXPECT_FALSE(sent.headers.contains("authorization"));
        EXPECT_FALSE(sent.headers.contains("content-type"));
    }
}

TEST(SyncHTTPClientExecutor, ConnectionFailureIsThrownUnchanged) {
    const SyncHTTPClient client{HttpTestServer::closedBaseUrl()};
    try {
        test::await(client.httpClient(requestFor(client.baseURL + "/sync")));
        // Without this line a call that returned normally would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const HttpClientError& error) {
        EXPECT_EQ(error.code(), QNetworkReply::ConnectionRefusedError);
    }
}

TEST(SyncHTTPClientExecutor, AuthorizationNeverFollowsToAnotherOrigin) {
    HttpTestServer elsewhere([](const HttpTestServer::Request&) { return HttpTestServer::reply(200, "stolen"); });
    HttpTestServer service([&](const HttpTestServer::Request&) {
        // A 308 asks for the same request again at Location. Following it would end in status 200
        // and leave an entry in elsewhere's list.
        return HttpTestServer::reply(308, {}, {{"Location", (elsewhere.baseUrl() + "/grab").toUtf8()}});
    });
    const SyncHTTPClient client{service.baseUrl()};
    HttpRequest request = requestFor(client.baseURL + "/sync/pull");
    request.request.setRawHeader("Authorization", "Bearer secret");
    const HttpResponse response = test::await(client.httpClient(request));
    EXPECT_EQ(response.statusCode, 308);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
