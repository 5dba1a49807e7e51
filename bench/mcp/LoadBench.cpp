// The local server under many clients at once, beside a minimal server
// written with the official MCP TypeScript SDK (the baseline) in the same
// run, on loopback only: 300 clients making 20 mixed calls each (initialize,
// tools/list, tools/call list_tasks), with a new connection per call and
// with keep-alive; then a burst of 1,000 simultaneous calls. For each:
// calls answered, refused (503, another status, or the connection refused),
// ended with zero bytes, and the 50th and 99th percentile latencies. Also
// list_tasks with a small limit against the same call returning every card.

#include "../common/BenchSupport.h"
#include "../common/LoopbackHttp.h"
#include "SdkBaseline.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <latch>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The same token goes to both servers at start-up and into the Authorization header of every
// request.
const char* const kToken = "bench-token-0123456789";
constexpr int kClients = 300;
constexpr int kCallsPerClient = 20;
constexpr int kBurst = 1000;
// Number of cards inserted, and also the limit passed to list_tasks when it has to return every
// card.
constexpr int kCards = 3568;

QString sourceDir() {
    return vantle::bench::besideBench(VANTLE_SOURCE_DIR);
}

// Refused covers a failed connection, a status other than 200 and a response cut off inside its
// head; ZeroByte means the send fell short or the connection ended before a byte came back.
enum class Outcome { Answered, Refused, ZeroByte };

// One tally is shared by all client threads of a run. Only add takes the lock, so the counters and
// percentiles are to be read after run has returned.
struct Tally {
    std::mutex lock;
    long answered = 0;
    long refused = 0;
    long zeroByte = 0;
    std::vector<double> latencies;

    void add(Outcome outcome, double ms) {
        std::lock_guard guard(lock);
        switch (outcome) {
        case Outcome::Answered:
            ++answered;
            // Only answered calls leave a latency, so a quick refusal can't pull the percentiles
            // down.
            latencies.push_back(ms);
            break;
        case Outcome::Refused:
            ++refused;
            break;
        case Outcome::ZeroByte:
            ++zeroByte;
            break;
        }
    }
    // Nearest-rank lookup, 0 when nothing was answered. It reorders latencies, which is why the
    // tally can't be const where it is printed.
    double percentile(double p) {
        if (latencies.empty())
            return 0;
        // With 6,000 latencies, p 0.5 picks index 3000 and p 0.99 index 5940; the min keeps p = 1
        // inside the vector.
        const size_t at = std::min(latencies.size() - 1, size_t(double(latencies.size()) * p));
        std::nth_element(latencies.begin(), latencies.begin() + long(at), latencies.end());
        return latencies[at];
    }
};

// Callers pass client number plus call number, so neighbouring clients start on different methods.
// Client 0 makes 7 initialize, 7 tools/list and 6 list_tasks calls in its 20.
QByteArray callBody(int i) {
    switch (i % 3) {
    case 0:
        return R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
    case 1:
        return R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
    default:
        return R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_tasks","arguments":{"limit":5}}})";
    }
}

// HTTP/1.1 keeps connections open by default, so keep-alive needs no header and only the other
// case sends Connection: close.
QByteArray request(quint16 port, const QByteArray& body, bool keepAlive) {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nAuthorization: Bearer " + kToken +
           "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n" +
           (keepAlive ? "" : "Connection: close\r\n") + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// One client's connection: kept between calls when the server keeps it.
class Client {
public:
    explicit Client(quint16 port) : m_port(port) {}
    ~Client() { drop(); }

    Outcome call(const QByteArray& bytes) {
        const bool reused = m_fd >= 0;
        // attempt drops the connection before it returns ZeroByte, so the second attempt connects
        // anew. A fresh connection that yields nothing is not retried, and the caller's latency
        // spans both attempts.
        const Outcome outcome = attempt(bytes);
        // A kept connection the server has just closed is tried once anew,
        // as HTTP clients do.
        if (outcome == Outcome::ZeroByte && reused)
            return attempt(bytes);
        return outcome;
    }

private:
    Outcome attempt(const QByteArray& bytes) {
        if (m_fd < 0 && !connectNew())
            return Outcome::Refused;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole bench.
        if (::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size()) {
            drop();
            return Outcome::ZeroByte;
        }
        QByteArray in;
        qsizetype headEnd = -1;
        bool ended = false;
        // Reads until the blank line that ends the head is in, or until receive gives up. The
        // buffer may by then hold part of the body too.
        while (headEnd < 0 && !(ended = !receive(in)))
            headEnd = in.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            drop();
            return in.isEmpty() ? Outcome::ZeroByte : Outcome::Refused;
        }
        // Header names are case-insensitive, so the head is lowered once and matched against
        // lower-case text.
        const QByteArray head = in.first(headEnd).toLower();
        const bool ok = head.startsWith("http/1.1 200");
        const bool closes = head.contains("\r\nconnection: close");
        const qsizetype lengthAt = head.indexOf("\r\ncontent-length:");
        const qsizetype bodyStart = headEnd + 4;
        if (lengthAt >= 0) {
            // The search starts past the line break that opens the match, or it would find that
            // one. The head excludes its closing blank line, so a last header has no line end and
            // runs to head.size().
            const qsizetype lineEnd = head.indexOf("\r\n", lengthAt + 2);
            // 17 is the length of "\r\ncontent-length:", line break included.
            const qint64 length =
                head.mid(lengthAt + 17, (lineEnd < 0 ? head.size() : lineEnd) - lengthAt - 17)
                    .trimmed()
                    .toLongLong();
            // Body bytes that arrived together with the head count towards the length.
            while (in.size() - bodyStart < length && receive(in)) {
            }
        } else if (head.contains("transfer-encoding: chunked")) {
            // A chunked body ends with a chunk of size zero followed by an empty line.
            while (!in.endsWith("0\r\n\r\n") && receive(in)) {
            }
        } else {
            // With neither a length nor chunks, the body lasts until the peer closes.
            while (receive(in)) {
            }
        }
        // Only a response with a Content-Length keeps its connection. After a chunked one the next
        // call connects anew, even when keep-alive was asked for.
        if (closes || lengthAt < 0)
            drop();
        return ok ? Outcome::Answered : Outcome::Refused;
    }

    bool connectNew() {
        m_fd = vantle::bench::connectLoopback(m_port);
        if (m_fd < 0)
            return false;
        // Bounds each recv, so a server that goes silent ends the call instead of hanging the
        // bench.
        const timeval wait{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        return true;
    }
    // False at the peer's end, a reset or the 60 s wait.
    bool receive(QByteArray& in) {
        char buffer[16384];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        in.append(buffer, n);
        return true;
    }
    void drop() {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes a second drop harmless: the number may by then belong to another
        // thread's socket.
        m_fd = -1;
    }

    const quint16 m_port;
    // -1 while there is no connection; attempt then opens one, so connecting counts in that call's
    // latency.
    int m_fd = -1;
};

// `clients` threads start together and make `calls` calls each.
void run(quint16 port, int clients, int calls, bool keepAlive, Tally& tally) {
    // The latch opens once all clients have arrived, so their threads must all run at the same
    // time; with fewer, the ones waiting would never go on.
    std::latch start(clients);
    vantle::bench::runServing(clients, [&](int i) {
        Client client(port);
        start.arrive_and_wait();
        for (int n = 0; n < calls; ++n) {
            // Built before the clock starts, so the latency holds only the exchange itself.
            const QByteArray bytes = request(port, callBody(i + n), keepAlive);
            const auto begin = Clock::now();
            const Outcome outcome = client.call(bytes);
            tally.add(outcome, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
    });
}

void printRow(const char* server, Tally& t) {
    std::printf("    %-22s answered %6ld   refused %5ld   zero-byte %5ld   p50 %8.2f ms   p99 %8.2f ms\n",
                server, t.answered, t.refused, t.zeroByte, t.percentile(0.5), t.percentile(0.99));
}

void compare(const char* title, quint16 ours, quint16 sdk, int clients, int calls, bool keepAlive) {
    // The servers are loaded one after the other, so neither run competes with the other's
    // clients.
    Tally mine, theirs;
    run(ours, clients, calls, keepAlive, mine);
    run(sdk, clients, calls, keepAlive, theirs);
    std::printf("  %s:\n", title);
    printRow("vantle-local", mine);
    printRow("TypeScript SDK server", theirs);
    // Stays 0 when the SDK's server answered nothing, which avoids dividing by zero.
    const double p99 = theirs.percentile(0.99) > 0 ? mine.percentile(0.99) / theirs.percentile(0.99) : 0;
    std::printf(
        "    not answered %ld vs the SDK's %ld (goal: none the SDK answers), p99 ratio %.2f (goal <= 1)\n",
        mine.refused + mine.zeroByte, theirs.refused + theirs.zeroByte, p99);
}

void populate(vantle::DatabaseManager& db) {
    const QString column = db.firstStandardColumnId().value_or(QString());
    for (int i = 0; i < kCards; ++i) {
        vantle::Card card;
        // Padded to five digits, from C00000 to C03567, so the ids sort in the order of insertion.
        card.id = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        card.columnId = column;
        card.title = QStringLiteral("task %1").arg(i);
        card.position = i;
        card.createdAt = 1.7e9 + i;
        db.insertCard(card);
    }
}

// Median time of a list_tasks call straight through the tool handler.
double listTasksMs(vantle::MCPToolHandler& tools, qint64 limit) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i)
        times.push_back(1000 * vantle::bench::seconds([&] {
                            tools.callToolInOneWrite("list_tasks", {{"limit", limit}});
                        }));
    return vantle::bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString interop = sourceDir() + "/tests/interop/mcp";
    const QString golden = sourceDir() + "/tests/mcp/tools-list.golden.json";

    vantle::DatabaseManager db(true);
    populate(db);
    vantle::MCPToolHandler lister(&db, nullptr);
    // Both timings are taken before either server starts, so no client load disturbs them.
    const double small = listTasksMs(lister, 5);
    const double whole = listTasksMs(lister, kCards);

    // Port 0 lets the system choose a free port, which actualPort gives once the server has
    // started. The server reads the same database as lister, through a handler of its own.
    vantle::LocalMCPServer server(std::make_unique<vantle::MCPToolHandler>(&db, nullptr), 0,
                                  QString::fromLatin1(kToken));
    server.start();
    QProcess node;
    const quint16 sdkPort = vantle::bench::startSdkServer(node, interop, golden, QString::fromLatin1(kToken));
    if (sdkPort == 0)
        return 1;

    std::printf("MCP server under load, beside the TypeScript SDK's server (same run, loopback):\n");
    compare("300 clients x 20 mixed calls, a new connection per call", server.actualPort(), sdkPort, kClients,
            kCallsPerClient, false);
    compare("300 clients x 20 mixed calls, keep-alive asked for", server.actualPort(), sdkPort, kClients,
            kCallsPerClient, true);
    compare("a burst of 1,000 simultaneous calls", server.actualPort(), sdkPort, kBurst, 1, false);
    vantle::bench::stopSdkServer(node);

    std::printf(
        "list_tasks at %d cards: limit 5 %.2f ms, every card %.2f ms, ratio %.3f (goal: reads only what "
        "it returns, well under 1)\n",
        kCards, small, whole, whole > 0 ? small / whole : 0);
    // The goals are only printed: a missed one doesn't change the exit code.
    return 0;
}
