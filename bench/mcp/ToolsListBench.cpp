// tools/list throughput and 99th-percentile latency, one request per
// connection from 16 concurrent clients, against this server and against a
// minimal server written with the official MCP TypeScript SDK (the baseline),
// measured in the same run on loopback only.

#include "../common/BenchSupport.h"
#include "../common/LoopbackHttp.h"
#include "SdkBaseline.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasure = std::chrono::seconds(4);
// Both servers are started with this token and every request carries it, so the two sides do the
// same authorisation work.
const char* const kToken = "bench-token-0123456789";

QString sourceDir() { return vantle::bench::besideBench(VANTLE_SOURCE_DIR); }

struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    // Failed round trips begun inside the window; they enter neither the rate nor the p99.
    long failures = 0;
};

QByteArray toolsListRequest(quint16 port) {
    return vantle::bench::mcpPost(port, kToken, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
}

// The tools of a tools/list response, to check that both servers answer alike.
QJsonArray toolsOf(const QByteArray& response) {
    QByteArray json = vantle::bench::responseBody(response);
    // node may frame the body in chunks; the JSON is the part between braces.
    json = json.mid(json.indexOf('{'), json.lastIndexOf('}') - json.indexOf('{') + 1);
    // Each step of this chain yields an empty value when its key is missing or the JSON does not
    // parse, so a bad response ends as an empty array, not an error.
    return QJsonDocument::fromJson(json).object().value("result").toObject().value("tools").toArray();
}

Result measure(quint16 port) {
    // Built once and shared read-only by the clients, which keeps its construction out of the
    // timings.
    const QByteArray request = toolsListRequest(port);
    // Client i writes only to slot i of both vectors, so the clients need no lock; the slots are
    // merged after the run.
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<long> failures(kClients, 0);
    const auto countFrom = Clock::now() + kWarmUp;
    const auto countUntil = countFrom + kMeasure;
    vantle::bench::runServing(kClients, [&](int i) {
        QByteArray response;
        latencies[i].reserve(200000);
        // The deadline is checked only before a request starts: one begun just inside the window
        // runs to its end and still counts.
        for (auto begin = Clock::now(); begin < countUntil; begin = Clock::now()) {
            const bool ok = vantle::bench::roundTrip(port, request, response);
            // Warm-up requests load the server but leave no trace in the results, not even as
            // failures.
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
    // With no success the rate and p99 stay 0 and the failure count is kept; going on would make
    // size() - 1 wrap around.
    if (all.empty())
        return result;
    // Zero-based rank, cut to a whole number: 250 samples give 247.5, so index 247.
    const size_t p99 = std::min(all.size() - 1, size_t(double(all.size()) * 0.99));
    std::nth_element(all.begin(), all.begin() + long(p99), all.end());
    result.p99Ms = all[p99];
    // Requests started within the window, over the window.
    result.requestsPerSecond = double(all.size()) / std::chrono::duration<double>(kMeasure).count();
    return result;
}

void print(const char* name, const Result& r) {
    std::printf("  %-22s %9.0f requests/s   p99 %7.2f ms   failed requests %ld\n", name, r.requestsPerSecond,
                r.p99Ms, r.failures);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString interop = sourceDir() + "/tests/interop/mcp";
    const QString golden = sourceDir() + "/tests/mcp/tools-list.golden.json";
    // The handler gets no database and no folders, since this bench only lists tools and calls
    // none. The port is passed as 0, so later code asks actualPort() for the one to use.
    vantle::LocalMCPServer server(std::make_unique<vantle::MCPToolHandler>(nullptr, nullptr), 0,
                                  QString::fromLatin1(kToken));
    server.start();

    QProcess node;
    const quint16 sdkPort = vantle::bench::startSdkServer(node, interop, golden, QString::fromLatin1(kToken));
    if (sdkPort == 0)
        return 1;

    // Both answer the same catalogue before anything is timed.
    QByteArray ours, theirs;
    vantle::bench::runServing(1, [&](int) {
        vantle::bench::roundTrip(sdkPort, toolsListRequest(sdkPort), theirs);
        vantle::bench::roundTrip(server.actualPort(), toolsListRequest(server.actualPort()), ours);
    });
    // The fixed count stops two empty arrays, as from two failed requests, from passing as equal.
    // The comparison also covers the order of the tools.
    if (toolsOf(ours).size() != 19 || toolsOf(ours) != toolsOf(theirs)) {
        std::fprintf(stderr, "mcp bench: the two servers answer tools/list differently\n");
        return 1;
    }

    // The servers are measured one after the other, so their loads do not compete.
    const Result vantle = measure(server.actualPort());
    const Result sdk = measure(sdkPort);
    // The local variable vantle hides the namespace, but a name before :: is looked up only among
    // namespaces and types, so this still compiles.
    vantle::bench::stopSdkServer(node);

    std::printf("MCP tools/list, one request per connection, %d concurrent clients, %lld s each:\n", kClients,
                static_cast<long long>(kMeasure.count()));
    print("vantle-local", vantle);
    print("TypeScript SDK server", sdk);
    // A baseline without successes gives ratio 0 instead of a division by zero. Otherwise 20,000
    // against 2,000 requests/s prints 10.00x.
    const double throughput =
        sdk.requestsPerSecond > 0 ? vantle.requestsPerSecond / sdk.requestsPerSecond : 0;
    const double latency = sdk.p99Ms > 0 ? vantle.p99Ms / sdk.p99Ms : 0;
    std::printf("  throughput ratio %.2fx (goal >= 10x)   p99 ratio %.3f (goal <= 0.1 of the SDK's)\n",
                throughput, latency);
    return 0;
}
