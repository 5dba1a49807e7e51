// The built program's local server as agents reach it, started as a user
// would (offscreen, in this test's own HOME): under a small descriptor
// limit with silent connections pouring in, and under a burst of large
// reads.

#include "McpTestClient.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <mutex>
#include <optional>
#include <sys/resource.h>

using namespace vantle;
using namespace vantle::test;
using Clock = std::chrono::steady_clock;

namespace {

// Entries of a process's folder under /proc: its descriptors in "fd".
int countEntries(const QString& folder) {
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

class ProgramLoad : public ::testing::Test {
protected:
    // Starts the program with its descriptor limit (soft and hard) at
    // `descriptors` when given, and waits until its server answers.
    void start(std::optional<rlim_t> descriptors = std::nullopt) {
        port = freeLoopbackPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTLE_MCP_PORT", QString::number(port));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (descriptors)
            program.setChildProcessModifier([limit = *descriptors] {
                const rlimit bound{limit, limit};
                ::setrlimit(RLIMIT_NOFILE, &bound);
            });
        program.start(builtProgram(VANTLE_BINARY));
        ASSERT_TRUE(program.waitForStarted(30000));
        const QByteArray health = httpRequest("GET", "/mcp", {hostHeader(port)});
        ASSERT_TRUE(waitUntil([&] { return call(health).startsWith("HTTP/1.1 200 "); }, 120000))
            << output().toStdString();
        QFile tokenFile(AppPaths::dataDir() + "/mcp.token");
        ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
        token = tokenFile.readAll().trimmed();
    }
    void TearDown() override {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    QString output() { return QString::fromUtf8(program.readAll()); }
    QString procPath(const char* entry) const { return QStringLiteral("/proc/%1/%2").arg(program.processId()).arg(entry); }

    // One request on a connection of its own, read to the server's close.
    QByteArray call(const QByteArray& request) const {
        const int fd = clientSocket();
        QByteArray received;
        if (connectTo(fd, port) && sendAll(fd, request))
            received = readToEnd(fd);
        ::close(fd);
        return received;
    }
    QByteArray toolCall(int id, const QString& tool, const QJsonObject& arguments = {}) const {
        return httpRequest("POST", "/mcp", {hostHeader(port), "Authorization: Bearer " + token},
                           toolCallBody(id, tool, arguments));
    }

    QProcess program;
    quint16 port = 0;
    QByteArray token;
};

// With the program's descriptors bound at 256, connections that never send
// a byte arrive at 50 and at 300 a second, each held open 3 s by its peer;
// meanwhile 40 real calls come one after another. The silent ones beyond
// the server's places are told it is busy, while every real call is served.
TEST_F(ProgramLoad, UnderASmallDescriptorLimitSilentConnectionsNeverTurnARealCallAway) {
    start(256);
    ASSERT_NO_FATAL_FAILURE();
    {
        QFile limits(procPath("limits"));
        ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(limits.readAll()).contains(QRegularExpression("Max open files +256 +256")));
    }
    constexpr int kRealCalls = 40;
    constexpr auto kHeld = std::chrono::seconds(3);
    constexpr auto kSpan = std::chrono::seconds(4);
    for (const int perSecond : {50, 300}) {
        SCOPED_TRACE(std::to_string(perSecond) + " silent connections a second");
        std::atomic<bool> flooding{true};
        std::atomic<int> silentOpened{0};
        std::atomic<int> silentTurnedAway{0};
        std::thread silent([&] {
            std::deque<std::pair<int, Clock::time_point>> open;
            const auto closeDue = [&](Clock::time_point now) {
                while (!open.empty() && open.front().second <= now) {
                    char head[13] = {};
                    if (::recv(open.front().first, head, 12, MSG_DONTWAIT) == 12 &&
                        QByteArray(head) == "HTTP/1.1 503")
                        ++silentTurnedAway;
                    ::close(open.front().first);
                    open.pop_front();
                }
            };
            const auto begin = Clock::now();
            auto next = begin;
            while (flooding && Clock::now() < begin + kSpan) {
                const int fd = clientSocket();
                if (connectTo(fd, port)) {
                    open.emplace_back(fd, Clock::now() + kHeld);
                    ++silentOpened;
                } else {
                    ::close(fd);
                }
                next += std::chrono::microseconds(1'000'000 / perSecond);
                closeDue(Clock::now());
                std::this_thread::sleep_until(next);
            }
            for (const auto& [fd, until] : open) {
                std::this_thread::sleep_until(until);
                closeDue(until);
            }
        });

        QStringList failures;
        int descriptorsAtMost = 0;
        const auto begin = Clock::now();
        for (int i = 0; i < kRealCalls; ++i) {
            std::this_thread::sleep_until(begin + kSpan * i / kRealCalls);
            descriptorsAtMost = std::max(descriptorsAtMost, countEntries(procPath("fd")));
            const RawResponse answer = parseResponse(call(toolCall(i, "list_columns")), true);
            if (answer.status != 200 || !answer.json().contains("result"))
                failures.append(QStringLiteral("call %1: %2").arg(i).arg(QString::fromUtf8(answer.raw.left(120))));
        }
        flooding = false;
        silent.join();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString() << "\nthe program held up to "
                                        << descriptorsAtMost << " descriptors";
        // The flood was real: more silent connections than the server keeps
        // places for, and the oldest of them made way.
        EXPECT_GT(silentOpened, 64);
        EXPECT_GT(silentTurnedAway, 0);
    }
    EXPECT_EQ(program.state(), QProcess::Running) << output().toStdString();
}

} // namespace
