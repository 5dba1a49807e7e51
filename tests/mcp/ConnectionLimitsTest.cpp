// The local server under many connections at once, through real sockets:
// every connection gets an answer, idle or slow peers cannot keep the others
// out, and every call the server acknowledged is stored.

#include "McpTestClient.h"
#include "ToolFixture.h"

#include "mcp/ListeningSocket.h"
#include "support/TestUtil.h"
#include "vault/FolderIndexer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The answer of a server that has no room: 503 with a JSON-RPC error.
bool isBusy(const RawResponse& response) {
    const QJsonObject body = response.json();
    return response.statusLine == "HTTP/1.1 503 Service Unavailable" &&
           response.header("Retry-After") == "1" && body.value("jsonrpc") == "2.0" && body.contains("id") &&
           body.value("id").isNull() &&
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
    // Waits until the tool handler's thread runs: a thread takes descriptors
    // of its own as it starts, which a test that lowers the limit must not
    // take from the server.
    void waitForToolThread() {
        QSemaphore running;
        tools->runOnDatabaseThread([&running] { running.release(); });
        running.acquire();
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

// 200 agents calling create_task at once, against a server with room for
// them all and against one with fewer places than calls while the
// database is held: a call waiting its turn holds no place, so every call
// is queued and answered, none is turned away, and the cards stored are
// exactly the ones whose creation was answered.
TEST_F(ConnectionLimitsTest, EveryCallOfABurstIsQueuedAnsweredAndStored) {
    struct Case {
        QString name;
        LocalMCPServer::Limits limits;
        bool holdDatabase;
    };
    const Case cases[] = {
        {"room for all", {}, false},
        {"more calls than places", {.maxConnections = 64}, true},
    };
    constexpr int kCalls = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        start(c.limits);
        if (c.holdDatabase)
            tools->runOnDatabaseThread([this] { gate.tryAcquire(1, 60000); });
        std::vector<std::unique_ptr<WireCall>> calls;
        for (int i = 0; i < kCalls; ++i)
            calls.push_back(
                std::make_unique<WireCall>(port, createTask(i, c.name + ' ' + QString::number(i))));
        if (c.holdDatabase) {
            // All of them wait their turn at once, and none is answered
            // or turned away meanwhile.
            EXPECT_TRUE(waitUntil([&] { return server->callCounts().waiting == kCalls; }, 60000))
                << server->callCounts().waiting;
            EXPECT_EQ(
                std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call->done.load(); }),
                0);
            gate.release();
        }
        QSet<QString> acknowledged;
        for (int i = 0; i < kCalls; ++i) {
            WireCall& call = *calls[i];
            call.finish();
            const RawResponse response = call.response();
            ASSERT_FALSE(call.received.isEmpty()) << "call " << i << " ended without an answer";
            EXPECT_FALSE(isBusy(response)) << "call " << i << " was turned away";
            ASSERT_EQ(response.status, 200) << call.received.left(200).toStdString();
            const QJsonObject result = response.json().value("result").toObject();
            ASSERT_FALSE(result.contains("isError")) << call.received.toStdString();
            acknowledged.insert(c.name + ' ' + QString::number(i));
        }
        EXPECT_EQ(acknowledged.size(), kCalls);
        QSet<QString> stored;
        for (const Card& card : db.fetchAllCards())
            if (card.title.startsWith(c.name + ' '))
                stored.insert(card.title);
        EXPECT_EQ(stored, acknowledged);
        server.reset();
    }
}

// Connections that never finish their request cannot keep a real one out:
// up to the places they are left alone; beyond them, each newcomer takes
// the place of the one that has waited longest, whatever its age, and that
// one is answered 503. A real request is served at once either way.
TEST_F(ConnectionLimitsTest, IdleConnectionsMakeWayOldestFirst) {
    struct Case {
        const char* name;
        LocalMCPServer::Limits limits;
        int idle;
    };
    const Case cases[] = {
        {"600 idle, standard limits", {}, 600},
        {"more idle than places", {.maxConnections = 8}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.limits);
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < c.idle; ++i) {
            idle.push_back(std::make_unique<RawConnection>(port));
            ASSERT_TRUE(idle.back()->connected);
            // Every other one sends half a head; the rest send nothing.
            if (i % 2 == 0)
                idle.back()->socket.write("POST /mcp HTTP/1.1\r\n" + hostHeader(port) + "\r\n");
        }

        const RawResponse answer = exchange(port, rpcRequest(port, kList), 30000);
        EXPECT_TRUE(isToolList(answer)) << answer.raw.left(200).toStdString();

        // The idle connections beyond the places, and the one that made way
        // for the request, were told the server is busy: the oldest ones.
        const int turnedAway = std::max(0, c.idle - c.limits.maxConnections + 1);
        const auto isTurnedAway = [](const std::unique_ptr<RawConnection>& connection) {
            return connection->closed && isBusy(parseResponse(connection->received, true));
        };
        EXPECT_TRUE(waitUntil([&] {
            return std::count_if(idle.begin(), idle.end(), isTurnedAway) == turnedAway;
        })) << std::count_if(idle.begin(), idle.end(), isTurnedAway);
        for (int i = 0; i < c.idle; ++i) {
            if (i < turnedAway)
                EXPECT_TRUE(isTurnedAway(idle[i])) << "idle connection " << i;
            else
                EXPECT_TRUE(!idle[i]->closed && idle[i]->received.isEmpty()) << "idle connection " << i;
        }
        idle.clear();
        server.reset();
    }
}

// A request that has arrived whole is read before its connection could be
// taken for an idle one: 1,000 connections, each sending its request as it
// connects, against 8 places, are all served, however far behind the
// server's thread falls.
TEST_F(ConnectionLimitsTest, ARequestThatArrivedWholeIsNeverTakenForAnIdleOne) {
    start({.maxConnections = 8});
    constexpr int kClients = 1000;
    const QByteArray health = httpRequest("GET", "/mcp", {hostHeader(port)});
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(clientSocket());
        ASSERT_TRUE(connectTo(clients.back(), port));
        ASSERT_TRUE(sendAll(clients.back(), health));
    }
    int served = 0;
    for (int fd : clients) {
        served += parseResponse(readToEnd(fd), true).status == 200;
        ::close(fd);
    }
    EXPECT_EQ(served, kClients);
}

// Whether the client's socket has been closed or reset by the server.
bool endedByServer(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state != TCP_ESTABLISHED;
}

// A peer that asks for a long reply and never reads it holds no place while
// it stalls: a later call is served meanwhile, and the stalled connection
// is dropped once its reply has not moved on for the request time-out.
TEST_F(ConnectionLimitsTest, APeerThatStopsReadingItsReplyHoldsNoPlaceAndIsReset) {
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
    start({.requestTimeoutMs = 600, .maxConnections = 1});

    // A 16 MB reply into a receive buffer of a few kilobytes that is never read.
    const int stalled = clientSocket();
    ASSERT_GE(stalled, 0);
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(connectTo(stalled, port));
    ASSERT_TRUE(sendAll(stalled, rpcRequest(port, toolCallBody(1, "read_file", {{"id", file->id}}))));

    // The call after it is answered in its turn, whatever the stalled peer
    // does. Making a 16 MB answer takes a while on a busy machine: the wait
    // is for the answer, not a time.
    EXPECT_TRUE(isToolList(exchange(port, rpcRequest(port, kList), 120000)));
    // The stalled reply is given up: the connection is reset, not kept.
    EXPECT_TRUE(waitUntil([&] { return endedByServer(stalled); }, 120000));
    ::close(stalled);
}

// Requests sent whole just as the quit begins, on connections taken or still
// in the kernel's queue: each gets its answer or the -32000 refusal, none
// is reset without a word.
TEST_F(ConnectionLimitsTest, EveryRequestThatArrivedWholeIsAnsweredAtQuit) {
    start({});
    constexpr int kClients = 300;
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(clientSocket());
        ASSERT_TRUE(connectTo(clients.back(), port));
    }
    // The requests are in the server's receive queues once send returns;
    // the listener's own thread may already be reading them, or the quit
    // may find them still in the kernel's queue. Each carries
    // blanks after its JSON, so that the server is still reading when the
    // quit comes.
    const QByteArray blanks(60'000, ' ');
    for (int i = 0; i < kClients; ++i) {
        const QByteArray request =
            rpcRequest(port, (i % 2 ? kList : createTask(i, "at quit " + QString::number(i))) + blanks);
        ASSERT_TRUE(sendAll(clients[i], request));
    }
    server.reset();

    for (int i = 0; i < kClients; ++i) {
        const QByteArray received = readToEnd(clients[i]);
        ::close(clients[i]);
        const RawResponse response = parseResponse(received, true);
        ASSERT_EQ(response.status, 200) << "call " << i << ": " << received.left(200).toStdString();
        const QJsonObject body = response.json();
        if (body.contains("error"))
            EXPECT_EQ(body.value("error").toObject().value("code"), -32000) << received.toStdString();
        else
            EXPECT_TRUE(body.contains("result")) << received.toStdString();
    }
}

// What the server leaves to the rest of the program near the descriptor
// bound: an eighth of it, never fewer than 8 nor more than 128.
TEST(DescriptorReserve, IsAnEighthOfTheBoundWithinItsLimits) {
    const struct {
        qint64 bound;
        qint64 reserve;
    } cases[] = {{8, 8}, {32, 8}, {64, 8}, {72, 9}, {256, 32}, {1000, 125}, {1024, 128}, {4096, 128}, {1 << 20, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(ListeningSocket::reservedDescriptors(c.bound), c.reserve) << "bound " << c.bound;
}

// Near the process's descriptor bound the server still takes a connection
// and answers 503 with Retry-After at once, rather than leaving the peer
// waiting in the kernel's queue: within the reserve it leaves the last
// descriptors to the rest of the program (a thread cannot start without
// one), and with none left at all it takes the connection on its spare one
// to turn it away. Once descriptors are free again, it serves.
TEST_F(ConnectionLimitsTest, NearTheDescriptorBoundAConnectionIsTurnedAwayAtOnce) {
    struct Case {
        const char* name;
        bool withinReserve; // else no descriptor is left at all
    };
    const Case cases[] = {{"within the reserve", true}, {"no descriptor left", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({});
        waitForToolThread();
        // The clients' sockets exist before the limit is lowered; connecting
        // them takes no descriptor.
        constexpr int kClients = 3;
        int clients[kClients];
        for (int& fd : clients) {
            fd = clientSocket();
            ASSERT_GE(fd, 0);
        }
        rlimit original{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
        // Every descriptor number below the lowest free one is taken.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit lowered = original;
        lowered.rlim_cur = rlim_t(c.withinReserve ? lowestFree + ListeningSocket::reservedDescriptors(lowestFree) / 2
                                                  : lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

        QList<QByteArray> answers;
        for (int fd : clients)
            answers.append(connectTo(fd, port) && sendAll(fd, rpcRequest(port, kList)) ? readToEnd(fd)
                                                                                      : QByteArray());
        // Still at the bound, the program can start a thread.
        bool ran = false;
        std::unique_ptr<QThread> thread;
        if (c.withinReserve) {
            thread.reset(QThread::create([&ran] { ran = true; }));
            thread->start();
            EXPECT_TRUE(thread->wait(QDeadlineTimer(30000)) && ran);
        }
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
        for (int fd : clients)
            ::close(fd);

        for (const QByteArray& answer : answers)
            EXPECT_TRUE(isBusy(parseResponse(answer, true))) << answer.left(200).toStdString();
        EXPECT_TRUE(isToolList(exchange(port, rpcRequest(port, kList), 30000)));
        server.reset();
    }
}

// Near the bound, silent connections make way for a newcomer as they do for
// places far from it: with room under the reserve for 16 connections, 60
// that send nothing arrive, then a real call. The oldest silent ones are
// told the server is busy and closed, the call is served, and the reserve
// is still there for the rest of the program.
TEST_F(ConnectionLimitsTest, NearTheDescriptorBoundSilentConnectionsMakeWayForARealCall) {
    start({});
    waitForToolThread();
    constexpr int kSilent = 60;
    constexpr int kRoom = 16;
    // Every client socket exists before the limit is lowered.
    std::vector<int> silent;
    for (int i = 0; i < kSilent; ++i)
        silent.push_back(clientSocket());
    const int real = clientSocket();
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit lowered = original;
    lowered.rlim_cur = rlim_t(lowestFree + kRoom);
    lowered.rlim_cur += rlim_t(ListeningSocket::reservedDescriptors(qint64(lowered.rlim_cur)));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    for (int fd : silent)
        ASSERT_TRUE(connectTo(fd, port));
    // The server has taken them all once the oldest ones are turned away:
    // each newcomer beyond the room made one go.
    const auto turnedAway = [&] {
        int count = 0;
        for (int fd : silent) {
            char head[13] = {};
            count += ::recv(fd, head, 12, MSG_DONTWAIT | MSG_PEEK) == 12 && QByteArray(head) == "HTTP/1.1 503";
        }
        return count;
    };
    const bool settled = waitUntil([&] { return turnedAway() >= kSilent - kRoom; }, 30000);
    // A board tool, answered on the database thread: this thread waits.
    const QByteArray call = rpcRequest(port, toolCallBody(1, "list_columns", {}));
    const QByteArray answer = connectTo(real, port) && sendAll(real, call) ? readToEnd(real) : QByteArray();
    // Still at the bound, the program can start a thread.
    bool ran = false;
    const std::unique_ptr<QThread> thread(QThread::create([&ran] { ran = true; }));
    thread->start();
    const bool finished = thread->wait(QDeadlineTimer(30000));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);

    EXPECT_TRUE(settled) << turnedAway();
    const RawResponse response = parseResponse(answer, true);
    EXPECT_EQ(response.status, 200) << answer.left(200).toStdString();
    const QJsonObject result = response.json().value("result").toObject();
    EXPECT_TRUE(result.value("content").toArray().first().toObject().value("text").toString().contains("In Progress"))
        << answer.left(300).toStdString();
    EXPECT_TRUE(finished && ran);
    // The oldest made way; the newest are still waiting, unanswered.
    char head[13] = {};
    EXPECT_EQ(::recv(silent.front(), head, 12, MSG_DONTWAIT | MSG_PEEK), 12);
    EXPECT_EQ(QByteArray(head), "HTTP/1.1 503");
    EXPECT_LT(::recv(silent.back(), head, 12, MSG_DONTWAIT | MSG_PEEK), 0);
    for (int fd : silent)
        ::close(fd);
    ::close(real);
}

} // namespace
