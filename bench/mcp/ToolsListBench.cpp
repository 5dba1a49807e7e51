// tools/list throughput and 99th-percentile latency, one request per
// connection from 16 concurrent clients, against this server and against a
// minimal server written with the official MCP TypeScript SDK (the baseline),
// measured in the same run on loopback only.

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasure = std::chrono::seconds(4);
const char* const kToken = "bench-token-0123456789";

const QString kSourceDir = QStringLiteral(VANTLE_SOURCE_DIR);

struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long failures = 0;
};

QByteArray toolsListRequest(quint16 port) {
    const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nAuthorization: Bearer " + kToken +
           "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
           "\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One request on a new connection; the whole response up to the server's close.
bool roundTrip(quint16 port, const QByteArray& request, QByteArray& response) {
    response.clear();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        response.append(buffer, n);
    }
    ::close(fd);
    return ok && response.startsWith("HTTP/1.1 200 ");
}

// The tools of a tools/list response, to check that both servers answer alike.
QJsonArray toolsOf(const QByteArray& response) {
    const qsizetype body = response.indexOf("\r\n\r\n");
    if (body < 0)
        return {};
    QByteArray json = response.sliced(body + 4);
    // node may frame the body in chunks; the JSON is the part between braces.
    json = json.mid(json.indexOf('{'), json.lastIndexOf('}') - json.indexOf('{') + 1);
    return QJsonDocument::fromJson(json).object().value("result").toObject().value("tools").toArray();
}

// Runs `work` on kClients threads while the calling thread keeps its event
// loop running (this server answers JSON-RPC on it), and joins them.
template <typename Work>
void runServing(int threads, Work work) {
    QEventLoop loop;
    std::atomic<int> running{threads};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            work(i);
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec();
    for (std::thread& thread : pool)
        thread.join();
}

Result measure(quint16 port) {
    const QByteArray request = toolsListRequest(port);
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<long> failures(kClients, 0);
    const auto countFrom = Clock::now() + kWarmUp;
    const auto countUntil = countFrom + kMeasure;
    runServing(kClients, [&](int i) {
        QByteArray response;
        latencies[i].reserve(200000);
        for (auto begin = Clock::now(); begin < countUntil; begin = Clock::now()) {
            const bool ok = roundTrip(port, request, response);
            if (begin < countFrom)
                continue;
            if (ok)
                latencies[i].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            else
                ++failures[i];
        }
    });
    std::vector<double> all;
    Result result;
    for (int i = 0; i < kClients; ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        result.failures += failures[i];
    }
    if (all.empty())
        return result;
    const size_t p99 = std::min(all.size() - 1, size_t(double(all.size()) * 0.99));
    std::nth_element(all.begin(), all.begin() + long(p99), all.end());
    result.p99Ms = all[p99];
    // Requests started within the window, over the window.
    result.requestsPerSecond = double(all.size()) / std::chrono::duration<double>(kMeasure).count();
    return result;
}

void print(const char* name, const Result& r) {
    std::printf("  %-22s %9.0f requests/s   p99 %7.2f ms   failed requests %ld\n", name,
                r.requestsPerSecond, r.p99Ms, r.failures);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString interop = kSourceDir + "/tests/interop/mcp";
    const QString golden = kSourceDir + "/tests/mcp/tools-list.golden.json";
    if (!QFile::exists(interop + "/node_modules/@modelcontextprotocol/sdk/package.json")) {
        std::fprintf(stderr, "mcp bench: run `npm ci` in tests/interop/mcp first\n");
        return 1;
    }

    vantle::LocalMCPServer server(std::make_unique<vantle::MCPToolHandler>(nullptr, nullptr), 0,
                                  QString::fromLatin1(kToken));
    server.start();

    QProcess node;
    node.setWorkingDirectory(interop);
    node.start("node", {interop + "/sdk-server.mjs", golden, QString::fromLatin1(kToken)});
    quint16 sdkPort = 0;
    while (sdkPort == 0 && node.waitForReadyRead(15000)) {
        const QByteArray line = node.readLine().trimmed();
        if (line.startsWith("PORT "))
            sdkPort = quint16(line.mid(5).toUInt());
    }
    if (sdkPort == 0) {
        std::fprintf(stderr, "mcp bench: the SDK server did not start: %s\n",
                     node.readAllStandardError().constData());
        return 1;
    }

    // Both answer the same catalogue before anything is timed.
    QByteArray ours, theirs;
    runServing(1, [&](int) {
        roundTrip(sdkPort, toolsListRequest(sdkPort), theirs);
        roundTrip(server.actualPort(), toolsListRequest(server.actualPort()), ours);
    });
    if (toolsOf(ours).size() != 19 || toolsOf(ours) != toolsOf(theirs)) {
        std::fprintf(stderr, "mcp bench: the two servers answer tools/list differently\n");
        return 1;
    }

    const Result vantle = measure(server.actualPort());
    const Result sdk = measure(sdkPort);
    node.closeWriteChannel();
    if (!node.waitForFinished(3000))
        node.kill();

    std::printf("MCP tools/list, one request per connection, %d concurrent clients, %lld s each:\n",
                kClients, static_cast<long long>(kMeasure.count()));
    print("vantle-local", vantle);
    print("TypeScript SDK server", sdk);
    const double throughput = sdk.requestsPerSecond > 0 ? vantle.requestsPerSecond / sdk.requestsPerSecond : 0;
    const double latency = sdk.p99Ms > 0 ? vantle.p99Ms / sdk.p99Ms : 0;
    std::printf("  throughput ratio %.2fx (goal >= 5x)   p99 ratio %.2f (goal < 1, lower than the SDK)\n",
                throughput, latency);
    return 0;
}
