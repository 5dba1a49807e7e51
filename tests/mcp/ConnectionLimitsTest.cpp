// The local server under many connections at once, through real sockets:
// every connection gets an answer, idle or slow peers cannot keep the others
// out, and every call the server acknowledged is stored.

#include "McpTestClient.h"
#include "ToolFixture.h"

#include "support/TestUtil.h"
#include "vault/FolderIndexer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSemaphore>
#include <QSet>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantle;
using namespace vantle::test;

namespace {


// The answer of a server that has no room: 503 with a JSON-RPC error.
bool isBusy(const RawResponse& response) {
    const QJsonObject body = response.json();
    return response.statusLine == "HTTP/1.1 503 Service Unavailable" && response.header("Retry-After") == "1" &&
           body.value("jsonrpc") == "2.0" && body.contains("id") && body.value("id").isNull() &&
           body.value("error").toObject().value("message") == "The server is busy; try again shortly.";
}

class ConnectionLimitsTest : public ToolFixture {
protected:
    void start(LocalMCPServer::Limits limits) {
        auto owned = std::make_unique<MCPToolHandler>(&db, &folders);
        tools = owned.get();
        server = std::make_unique<LocalMCPServer>(std::move(owned), 0, kToken);
        server->setLimits(limits);
        server->start();
        port = server->actualPort();
    }
    void TearDown() override {
        gate.release(1000);
        server.reset();
    }

    MCPToolHandler* tools = nullptr;
    std::unique_ptr<LocalMCPServer> server;
    quint16 port = 0;
    QSemaphore gate;
};

// 200 agents calling create_task at once. A server with room serves them
// all; a full one answers the ones it cannot take at once with 503, while
// the calls it took still wait for the database. Either way no connection
// ends without an answer, and the cards stored are exactly the ones whose
// creation was answered.
TEST_F(ConnectionLimitsTest, EveryConnectionOfABurstIsAnsweredAndNothingAcknowledgedIsLost) {
    struct Case {
        QString name;
        LocalMCPServer::Limits limits;
        bool holdDatabase;
        int served;
    };
    const Case cases[] = {
        {"room for all", {}, false, 200},
        {"full", {.maxConnections = 16}, true, 16},
    };
    constexpr int kCalls = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        start(c.limits);
        if (c.holdDatabase)
            tools->runOnDatabaseThread([this] { gate.tryAcquire(1, 20000); });
        std::vector<std::unique_ptr<WireCall>> calls;
        for (int i = 0; i < kCalls; ++i)
            calls.push_back(std::make_unique<WireCall>(port, createTask(i, c.name + ' ' + QString::number(i))));
        const auto ended = [&] {
            return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call->done.load(); });
        };
        if (c.holdDatabase) {
            // Turned away at once, not when the database is free again.
            EXPECT_TRUE(waitUntil([&] { return ended() == kCalls - c.served; }, 10000)) << ended();
            spin(300);
            EXPECT_EQ(ended(), kCalls - c.served) << "a call was answered while the database was held";
            gate.release();
        }
        QSet<QString> acknowledged;
        int busy = 0;
        for (int i = 0; i < kCalls; ++i) {
            WireCall& call = *calls[i];
            call.finish();
            const RawResponse response = call.response();
            ASSERT_FALSE(call.received.isEmpty()) << "call " << i << " ended without an answer";
            if (isBusy(response)) {
                ++busy;
                continue;
            }
            ASSERT_EQ(response.status, 200) << call.received.left(200).toStdString();
            const QJsonObject result = response.json().value("result").toObject();
            ASSERT_FALSE(result.contains("isError")) << call.received.toStdString();
            acknowledged.insert(c.name + ' ' + QString::number(i));
        }
        EXPECT_EQ(acknowledged.size(), c.served);
        EXPECT_EQ(busy, kCalls - c.served);
        QSet<QString> stored;
        for (const Card& card : db.fetchAllCards())
            if (card.title.startsWith(c.name + ' '))
                stored.insert(card.title);
        EXPECT_EQ(stored, acknowledged);
        server.reset();
    }
}

// Connections that never finish their request hold no place for long:
// beyond the places, each is answered 503 at once, and once they have been
// idle a while a real request takes the place of the oldest, long before
// the request time-out would free one.
TEST_F(ConnectionLimitsTest, IdleConnectionsCannotKeepARequestOut) {
    struct Case {
        const char* name;
        LocalMCPServer::Limits limits;
        int idle;
    };
    const Case cases[] = {
        {"129 idle, standard limits", {}, 129},
        {"more idle than places", {.maxConnections = 8, .makeRoomAfterMs = 300}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.limits);
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < c.idle; ++i) {
            idle.push_back(std::make_unique<RawConnection>(port));
            ASSERT_TRUE(idle.back()->connected);
            idle.back()->socket.write("POST /mcp HTTP/1.1\r\n" + hostHeader(port) + "\r\n");
        }
        spin(c.limits.makeRoomAfterMs + 200);

        QElapsedTimer timer;
        timer.start();
        const RawResponse answer = exchange(port, rpcRequest(port, kList), 5000);
        EXPECT_TRUE(isToolList(answer)) << answer.raw.left(200).toStdString();
        EXPECT_LT(timer.elapsed(), 1000);

        // The idle connections beyond the places, and the one that made way
        // for the request, were each told the server is busy.
        const int turnedAway = std::max(0, c.idle - c.limits.maxConnections + 1);
        const auto answeredBusy = [&] {
            return std::count_if(idle.begin(), idle.end(), [](const auto& connection) {
                return connection->closed && isBusy(parseResponse(connection->received, true));
            });
        };
        EXPECT_TRUE(waitUntil([&] { return answeredBusy() == turnedAway; }, 2000)) << answeredBusy();
        const auto stillOpen = std::count_if(idle.begin(), idle.end(), [](const auto& connection) {
            return !connection->closed && connection->received.isEmpty();
        });
        EXPECT_EQ(stillOpen, c.idle - turnedAway);
        idle.clear();
        server.reset();
    }
}

// A peer that asks for a long reply and never reads it holds its place only
// until the reply has not moved on for the request time-out.
TEST_F(ConnectionLimitsTest, APeerThatStopsReadingItsReplyGivesUpItsPlace) {
    const QString vault = AppPaths::documentsDir() + "/vault";
    QDir().mkpath(vault);
    {
        QFile big(vault + "/big.md");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(1023, 'x') + '\n';
        for (int i = 0; i < 16 * 1024; ++i)
            big.write(line);
    }
    folders.registerFolder(vault);
    FolderIndexer(db).indexFolder(vault);
    const std::optional<FileEntry> file = db.fetchFile(vault, "big.md");
    ASSERT_TRUE(file);
    start({.requestTimeoutMs = 600, .maxConnections = 1, .makeRoomAfterMs = 60000});

    // A 16 MB reply into a receive buffer of a few kilobytes that is never read.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stalled, 0);
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QByteArray request = rpcRequest(port, toolCallBody(1, "read_file", {{"id", file->id}}));
    ASSERT_EQ(::send(stalled, request.constData(), size_t(request.size()), 0), request.size());

    // While the reply is being written the one place is taken.
    spin(300);
    EXPECT_TRUE(isBusy(exchange(port, rpcRequest(port, kList), 3000)));
    // Once it has not moved on for the time-out, the place is free again.
    EXPECT_TRUE(waitUntil([&] { return isToolList(exchange(port, rpcRequest(port, kList), 3000)); }, 5000));
    ::close(stalled);
}

} // namespace
