/*
 * Runs a server on loopback and checks its replies from the outside: which requests are turned
 * away and with what status, and what the JSON-RPC calls return. A foreign Host or Origin is
 * refused before the path is looked at, and a wrong path or method is reported before a missing
 * token; what passes reaches the JSON-RPC handling. Tests on the fixture use a fresh connection
 * for each request, since the server closes after its reply. The tests at the end manage their own
 * servers to cover taken ports, start-up and shutdown with a call still queued.
 */
#include "McpTestClient.h"

#include "platform/Error.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

class LocalMCPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = startServer();
        port = server->actualPort();
        // A server that is not running reports port 0. The fatal assertion in SetUp keeps
        // googletest from running the test body against a port nobody serves.
        ASSERT_NE(port, 0);
    }
    QByteArray host() const { return hostHeader(port); }
    RawResponse rpc(const QByteArray& body) { return exchange(port, rpcRequest(port, body)); }

    std::unique_ptr<LocalMCPServer> server;
    quint16 port = 0;
};

// One request and what must come back. The headers are sent in the order given, which matters for
// the rows with two Authorization lines.
struct RouteCase {
    const char* name;
    QByteArray method;
    QByteArray target;
    QList<QByteArray> headers; // "HOST" stands for the right Host line, "AUTH" for the bearer line
    QByteArray body;
    int status;
    QJsonObject json; // expected body; empty means no body
};

TEST_F(LocalMCPServerTest, RoutesByPathMethodAndToken) {
    const QByteArray list = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
    const QJsonObject health{{"status", "ok"}, {"server", "vantle-local"}};
    const QJsonObject notFound{{"error", "Not found"}};
    const QJsonObject notAllowed{{"error", "Method not allowed"}};
    const QJsonObject unauthorized{
        {"error", QStringLiteral("Unauthorized \u2014 missing or invalid bearer token")}};
    // The id is null because a body that cannot be read yields no id to repeat.
    const QJsonObject parseError{
        {"jsonrpc", "2.0"},
        {"id", QJsonValue::Null},
        {"error", QJsonObject{{"code", -32700}, {"message", "Parse error"}}}};
    const QByteArray tokenLine = "Authorization: Bearer " + kToken.toUtf8();

    // The rows without "AUTH" show the order of the checks: a wrong path gives 404 and PUT gives
    // 405, not 401. Of two Authorization lines the later one decides, for better or worse. Just
    // one blank parts scheme and token, so a second blank counts as part of the token. A batch is
    // not taken apart: an array gets the same parse error as broken JSON.
    const RouteCase cases[] = {
        {"health without token", "GET", "/mcp", {"HOST"}, {}, 200, health},
        {"health with token", "GET", "/mcp", {"HOST", "AUTH"}, {}, 200, health},
        {"trailing slash", "POST", "/mcp/", {"HOST", "AUTH"}, list, 404, notFound},
        {"root path", "POST", "/", {"HOST"}, list, 404, notFound},
        {"query string is part of the path", "GET", "/mcp?x=1", {"HOST"}, {}, 404, notFound},
        {"PUT before the token", "PUT", "/mcp", {"HOST"}, list, 405, notAllowed},
        {"method case counts", "post", "/mcp", {"HOST", "AUTH"}, list, 405, notAllowed},
        {"event-stream GET", "GET", "/mcp", {"HOST", "Accept: text/event-stream"}, {}, 405,
         notAllowed},
        {"no Authorization", "POST", "/mcp", {"HOST"}, list, 401, unauthorized},
        {"other scheme", "POST", "/mcp", {"HOST", "Authorization: Basic " + kToken.toUtf8()}, list,
         401, unauthorized},
        {"two blanks before the token", "POST", "/mcp",
         {"HOST", "Authorization: Bearer  " + kToken.toUtf8()}, list, 401, unauthorized},
        {"token case counts", "POST", "/mcp",
         {"HOST", "Authorization: Bearer " + kToken.toUpper().toUtf8()}, list, 401, unauthorized},
        {"token prefix", "POST", "/mcp", {"HOST", tokenLine.chopped(1)}, list, 401, unauthorized},
        {"scheme word in any case", "POST", "/mcp",
         {"HOST", "authorization: bEaReR " + kToken.toUtf8()}, list, 200, {}},
        {"second Authorization counts", "POST", "/mcp",
         {"HOST", "Authorization: Bearer wrong", tokenLine}, list, 200, {}},
        {"second Authorization counts (wrong last)", "POST", "/mcp",
         {"HOST", tokenLine, "Authorization: Bearer wrong"}, list, 401, unauthorized},
        {"batch", "POST", "/mcp", {"HOST", "AUTH"}, "[" + list + "]", 200, parseError},
        {"invalid JSON", "POST", "/mcp", {"HOST", "AUTH"}, "{\"id\":", 200, parseError},
        {"empty body", "POST", "/mcp", {"HOST", "AUTH"}, {}, 200, parseError},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> headers;
        // The two marks are replaced here; any other entry goes out as it is written.
        for (const QByteArray& h : c.headers)
            headers.append(h == "HOST" ? host() : h == "AUTH" ? bearerHeader() : h);
        const RawResponse response = exchange(port, httpRequest(c.method, c.target, headers, c.body));
        EXPECT_TRUE(response.closedByServer);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.statusLine,
                  "HTTP/1.1 " + QString::number(c.status) + " " + HTTPResponse::reasonPhrase(c.status));
        // Must be fatal, because first() on an empty list is not allowed.
        ASSERT_FALSE(response.headers.isEmpty());
        EXPECT_EQ(response.headers.first(), (QPair<QString, QString>("Connection", "close")));
        EXPECT_EQ(response.header("Content-Type"), "application/json");
        EXPECT_EQ(response.header("Content-Length").toInt(), response.body.size());
        // With an empty expectation the body is not compared. The rows that reach tools/list use
        // this and are judged by status and headers alone.
        if (!c.json.isEmpty()) {
            EXPECT_EQ(response.json(), c.json) << response.body.toStdString();
        }
        // A 401 must name the scheme to use. For the other statuses the header has to read as
        // empty, so a stray challenge on a 404 would fail here.
        const QString realm = c.status == 401 ? "Bearer realm=\"vantle-local\"" : "";
        EXPECT_EQ(response.header("WWW-Authenticate"), realm);
    }
}

TEST_F(LocalMCPServerTest, ReasonPhrases) {
    EXPECT_EQ(HTTPResponse::reasonPhrase(405), "Method Not Allowed");
    EXPECT_EQ(HTTPResponse::reasonPhrase(413), "Payload Too Large");
    // A code without a phrase of its own reads "Unknown", even one as common as 500. A new status
    // sent by the server needs its phrase added, or its status line will say the same.
    EXPECT_EQ(HTTPResponse::reasonPhrase(500), "Unknown");
}

TEST_F(LocalMCPServerTest, NotificationsAreAcceptedWithoutBody) {
    // The missing id alone makes a message a notification. The last two bodies name methods that
    // would be answered if they had an id, and get the same empty 202.
    for (const QByteArray& body : {QByteArray(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
                                  QByteArray(R"({"method":"tools/call"})"),
                                  QByteArray(R"({"jsonrpc":"2.0","method":"initialize","params":{}})")}) {
        SCOPED_TRACE(body.toStdString());
        const RawResponse response = rpc(body);
        EXPECT_TRUE(response.closedByServer);
        EXPECT_EQ(response.raw, "HTTP/1.1 202 Accepted\r\nConnection: close\r\n\r\n");
    }
}

TEST_F(LocalMCPServerTest, RepliesCarryTheRequestIdUnchanged) {
    struct Case {
        QByteArray body;
        QJsonObject expected;
    };
    const QJsonObject notFound{{"code", -32601}, {"message", "Method not found"}};
    // The id goes back with its JSON type kept: text, number or even an object. A method that is
    // empty or not a string is handled like an unknown name, not as a malformed request, and a
    // missing "jsonrpc" member is tolerated.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":"abc","method":"resources/list"})",
         {{"jsonrpc", "2.0"}, {"id", "abc"}, {"error", notFound}}},
        {R"({"id":3,"method":""})", {{"jsonrpc", "2.0"}, {"id", 3}, {"error", notFound}}},
        {R"({"id":4,"method":7})", {{"jsonrpc", "2.0"}, {"id", 4}, {"error", notFound}}},
        {R"({"id":{"k":[1]},"method":"ping"})",
         {{"jsonrpc", "2.0"}, {"id", QJsonObject{{"k", QJsonArray{1}}}}, {"error", notFound}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const RawResponse response = rpc(c.body);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.json(), c.expected);
    }

    // A null id is answered, with a null id.
    const QJsonObject listed = rpc(R"({"jsonrpc":"2.0","id":null,"method":"tools/list"})").json();
    // Checked first so that a reply without an id fails by itself, apart from one whose id has the
    // wrong value.
    ASSERT_TRUE(listed.contains("id"));
    EXPECT_TRUE(listed.value("id").isNull());
    // The count covers the whole tool list, so adding or removing a tool means changing this
    // number.
    EXPECT_EQ(listed.value("result").toObject().value("tools").toArray().size(), 19);
}

TEST_F(LocalMCPServerTest, InitializeAlwaysAnswersItsProtocolVersionAndOneSession) {
    // The client asks for a version the server does not have. The reply still names 2024-11-05, so
    // the version is stated, not negotiated. The two raw strings are joined into one body.
    const QByteArray body =
        R"({"jsonrpc":"2.0","id":7,"method":"initialize","params":{"protocolVersion":"2099-01-01",)"
        R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
    const RawResponse first = rpc(body);
    const RawResponse second = rpc(body);
    const QJsonObject expected{
        {"jsonrpc", "2.0"},
        {"id", 7},
        {"result", QJsonObject{{"protocolVersion", "2024-11-05"},
                               {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
                               {"serverInfo", QJsonObject{{"name", "vantle-local"},
                                                          {"version", "1.0.0"}}}}}};
    EXPECT_EQ(first.json(), expected);
    EXPECT_EQ(first.header("Mcp-Session-Id"), server->sessionId());
    // 36 characters fit a UUID written with hyphens and without braces: 32 hexadecimal digits and
    // 4 hyphens. Comparing the id with its own upper-case form rules out small letters.
    EXPECT_EQ(server->sessionId().size(), 36);
    EXPECT_EQ(server->sessionId(), server->sessionId().toUpper());
    // The two calls came over separate connections, so the session id belongs to the server and
    // not to a connection.
    EXPECT_EQ(second.header("Mcp-Session-Id"), first.header("Mcp-Session-Id"));
    // Only initialize carries the session header.
    EXPECT_EQ(rpc(R"({"id":1,"method":"tools/list"})").header("Mcp-Session-Id"), "");
}

TEST_F(LocalMCPServerTest, ToolCallsFailAsResultsNotAsErrors) {
    struct Case {
        QByteArray body;
        QString text;
    };
    // A name that is missing or not a string is read as empty, which is why the first three texts
    // end right after the colon and blank. In the last row the name is unknown and is reported as
    // sent; the array given as arguments changes nothing.
    const Case cases[] = {
        {R"({"id":1,"method":"tools/call","params":{}})", "Error: Unknown tool: "},
        {R"({"id":1,"method":"tools/call"})", "Error: Unknown tool: "},
        {R"({"id":1,"method":"tools/call","params":{"name":5}})", "Error: Unknown tool: "},
        {R"({"id":1,"method":"tools/call","params":{"name":"LIST_TASKS","arguments":[]}})",
         "Error: Unknown tool: LIST_TASKS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const RawResponse response = rpc(c.body);
        EXPECT_EQ(response.status, 200);
        // The failure sits in a normal result marked isError, so the caller gets it as the tool's
        // output. A JSON-RPC error beside it would be a second, conflicting answer.
        const QJsonObject expected{
            {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", c.text}}}},
            {"isError", true}};
        EXPECT_EQ(response.json().value("result").toObject(), expected);
        EXPECT_FALSE(response.json().contains("error"));
    }
}

TEST_F(LocalMCPServerTest, RefusesRequestsThatAreNotFromLoopback) {
    const QByteArray portText = QByteArray::number(port);
    // Stays a valid port number at the top of the range: after 65535 comes 1 instead of 65536.
    const QByteArray otherPort = QByteArray::number(port == 65535 ? 1 : port + 1);
    struct Case {
        QList<QByteArray> headers;
        int status;
    };
    const Case cases[] = {
        {{"Host: localhost:" + portText}, 200},
        {{"Host: LocalHost:" + portText}, 200},
        {{"Host: [::1]:" + portText}, 200},
        {{"Host: 127.0.0.1:" + portText, "Origin: http://localhost:3000"}, 200},
        {{"Host: 127.0.0.1:" + portText, "Origin: http://127.0.0.1:" + portText}, 200},
        {{"Host: 127.0.0.1:" + portText, "Origin: https://[::1]"}, 200},
        {{}, 403},
        {{"Host: evil.example:" + portText}, 403},
        {{"Host: localhost"}, 403},
        {{"Host: localhost:" + otherPort}, 403},
        {{"Host: 127.0.0.2:" + portText}, 403},
        {{"Host: localhost.evil.example:" + portText}, 403},
        {{"Host: localhost:" + portText, "Host: evil.example:" + portText}, 403},
        {{"Host: localhost:" + portText, "Origin: http://evil.example"}, 403},
        {{"Host: localhost:" + portText, "Origin: null"}, 403},
        {{"Host: localhost:" + portText, "Origin: http://localhost.evil.example"}, 403},
        {{"Host: localhost:" + portText, "Origin: file://"}, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.join(" | ").toStdString());
        // The refusal comes first, even for a path that does not exist.
        for (const QByteArray& target : {QByteArray("/mcp"), QByteArray("/elsewhere")}) {
            const RawResponse response = exchange(port, httpRequest("GET", target, c.headers));
            // A request that passes the check gets the health answer at /mcp, which needs no
            // token, and 404 elsewhere. A refused one gets 403 at both, so the reply does not tell
            // whether the path exists.
            const int expected = c.status == 200 && target != "/mcp" ? 404 : c.status;
            EXPECT_EQ(response.status, expected);
            if (expected == 403) {
                EXPECT_EQ(response.statusLine, "HTTP/1.1 403 Forbidden");
                EXPECT_EQ(response.json(), (QJsonObject{{"error", "Forbidden"}}));
            }
        }
    }
    // A refused POST never reaches the JSON-RPC handling, token or not.
    const RawResponse refused =
        exchange(port, httpRequest("POST", "/mcp", {"Host: evil.example:" + portText, bearerHeader()},
                                   R"({"id":1,"method":"tools/list"})"));
    EXPECT_EQ(refused.status, 403);
}

// The listening sockets of `port` as "address" strings from /proc/net/tcp{,6}.
QStringList listeningAddresses(quint16 port) {
    QStringList found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column titles.
        file.readLine();
        while (!file.atEnd()) {
            // The columns are padded with a varying number of blanks; simplified() reduces these
            // to one so that the split gives fixed positions: 1 is the local address and 3 the
            // state.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 4 || fields[3] != "0A") // 0A: LISTEN
                continue;
            // The local address is written as address:port, both in hexadecimal. "0100007F:1F90"
            // gives the address 0100007F and the port 8080.
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() == 2 && local[1].toUShort(nullptr, 16) == port)
                found.append(QString::fromLatin1(local[0]));
        }
    }
    return found;
}

TEST_F(LocalMCPServerTest, ListensOnLoopbackOnly) {
    const QStringList addresses = listeningAddresses(port);
    // Without this an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(addresses.isEmpty());
    for (const QString& address : addresses)
        EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000")
            << address.toStdString();
    // The IPv4 address is required; the IPv6 one may be missing, as on a machine without it.
    EXPECT_TRUE(addresses.contains("0100007F"));
}

TEST(LocalMCPServerStart, TakenPortFailsWithoutRetry) {
    for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost),
                                        QHostAddress(QHostAddress::LocalHostIPv6)}) {
        SCOPED_TRACE(address.toString().toStdString());
        // Holds a port on just one of the two loopback addresses, so the server's start must fail
        // even though the port is free on the other.
        QTcpServer occupant;
        if (!occupant.listen(address, 0)) {
            // Only a missing IPv6 loopback excuses a failed listen. If the IPv4 one cannot be used
            // the test fails here instead of being skipped.
            ASSERT_EQ(address, QHostAddress(QHostAddress::LocalHostIPv6));
            GTEST_SKIP() << "no IPv6 loopback here";
        }
        LocalMCPServer server(std::make_unique<MCPToolHandler>(nullptr, nullptr),
                              occupant.serverPort(), kToken);
        EXPECT_THROW(server.start(), Error);
        EXPECT_FALSE(server.isRunning());
        EXPECT_EQ(server.actualPort(), 0);
        // Nothing of the failed start keeps the port's other address bound.
        EXPECT_EQ(listeningAddresses(occupant.serverPort()).size(), 1);
    }
}

TEST(LocalMCPServerStart, ServesItsRequestedPort) {
    quint16 freePort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe has to be destroyed at
        // the end of this scope, or it would still hold the port when the server starts.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    LocalMCPServer server(std::make_unique<MCPToolHandler>(nullptr, nullptr), freePort, kToken);
    EXPECT_FALSE(server.isRunning());
    // The requested port is not reported before the start, so a value other than 0 can be taken as
    // a sign that the server is listening.
    EXPECT_EQ(server.actualPort(), 0);
    server.start();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.actualPort(), freePort);
    EXPECT_EQ(exchange(freePort, httpRequest("GET", "/mcp", {hostHeader(freePort)})).status, 200);
}

// A call still waiting for the GUI thread when the server goes is answered
// with a refusal, not dropped.
TEST(LocalMCPServerStart, WaitingCallIsRefusedWhenTheServerGoes) {
    auto server = startServer();
    const quint16 port = server->actualPort();
    RawConnection client(port);
    ASSERT_TRUE(client.connected);
    client.socket.write(rpcRequest(port, R"({"id":1,"method":"tools/list"})"));
    client.socket.flush();
    // The server's thread reads the request and queues the call; the GUI
    // thread does not run it.
    QDeadlineTimer deadline(5000);
    // Sleeping here, rather than waiting in an event loop, is what keeps the call queued: this
    // thread is the one that would run it, and handling its events would let the call finish
    // normally.
    while (server->callCounts().waiting == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    // Fatal, because with nothing waiting the reset below would not exercise the refusal.
    ASSERT_EQ(server->callCounts().waiting, 1);
    server.reset();
    EXPECT_TRUE(waitUntil([&] { return client.closed; }));
    // Fetches what the socket still holds after the close, so that the reply is parsed whole.
    client.received += client.socket.readAll();
    const RawResponse response = parseResponse(client.received, true);
    // The refusal is a JSON-RPC error on HTTP 200 and repeats the request's id, so the client can
    // match it to its call. The code -32000 lies in the range JSON-RPC leaves to servers.
    EXPECT_EQ(response.status, 200) << client.received.toStdString();
    EXPECT_EQ(response.json(), QJsonObject({{"jsonrpc", "2.0"},
                                            {"id", 1},
                                            {"error", QJsonObject{{"code", -32000},
                                                                  {"message", "The server is stopping; the call was not run."}}}}));
}

} // namespace
