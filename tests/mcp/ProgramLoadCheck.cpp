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
        // The address checker keeps freed memory aside for a while to catch
        // late uses; without that the program's memory is what it holds.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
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
    // The program's resident memory in kilobytes.
    qint64 residentKb() const {
        QFile status(procPath("status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromUtf8(status.readAll());
        return text.section("VmRSS:", 1).section("kB", 0, 0).trimmed().toLongLong();
    }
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
    ASSERT_NO_FATAL_FAILURE(start(256));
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

// A note of about 6 MB with characters a JSON string escapes.
QByteArray largeNote() {
    QByteArray note;
    for (int i = 0; note.size() < 6'000'000; ++i)
        note += "Line " + QByteArray::number(i) + ": a \"quoted\" word, a back\\slash, a\ttab, caf\xc3\xa9.\n";
    return note;
}

// The text of a tool answer's one item.
QString answerText(const QByteArray& received) {
    const QJsonObject result = parseResponse(received, true).json().value("result").toObject();
    return result.value("content").toArray().first().toObject().value("text").toString();
}

// Thirty agents read a 6 MB note at once, and one more asks for the
// columns: that small call is answered while the large answers are still
// being made, not after them, and once the readers have gone the program's
// memory comes back to where it was.
TEST_F(ProgramLoad, ASmallCallIsAnsweredWhileLargeNotesAreReadAndTheMemoryComesBack) {
    const QString vault = AppPaths::documentsDir() + "/heavy";
    QDir().mkpath(vault);
    const QByteArray note = largeNote();
    {
        QFile file(vault + "/big.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(note);
    }
    {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
        FolderManager(defaults).registerFolder(vault);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    QString fileId;
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray files =
            QJsonDocument::fromJson(answerText(call(toolCall(1, "list_files"))).toUtf8()).object().value("files").toArray();
        fileId = files.isEmpty() ? QString() : files.first().toObject().value("id").toString();
        return !fileId.isEmpty();
    }, 60000));
    const QByteArray readNote = toolCall(2, "read_file", {{"id", fileId}});
    // One read first, so that what any first read sets up is in the measure.
    ASSERT_EQ(QJsonDocument::fromJson(answerText(call(readNote)).toUtf8()).object().value("text").toString(),
              QString::fromUtf8(note));
    const qint64 before = residentKb();

    constexpr int kReaders = 30;
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::atomic<bool> reading{true};
    std::atomic<qint64> peak{before};
    std::vector<QByteArray> answers(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&, i] {
            const int fd = clientSocket();
            // Thirty answers of 6 MB are built two at a time: on a busy
            // machine the last may start well after the client's usual wait.
            const timeval patient{300, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patient, sizeof patient);
            if (connectTo(fd, port) && sendAll(fd, readNote)) {
                ++sent;
                answers[i] = readToEnd(fd);
            } else {
                ++sent;
            }
            ::close(fd);
            ++answered;
        });
    std::thread sampler([&] {
        while (reading) {
            peak = std::max(peak.load(), residentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sent == kReaders; }, 60000));
    const QByteArray small = call(toolCall(3, "list_columns"));
    const int answeredBeforeSmall = answered;
    for (std::thread& reader : readers)
        reader.join();
    reading = false;
    sampler.join();

    EXPECT_TRUE(answerText(small).contains("In Progress")) << small.left(300).toStdString();
    EXPECT_LE(answeredBeforeSmall, kReaders / 2);
    for (int i = 0; i < kReaders; ++i) {
        const RawResponse response = parseResponse(answers[i], true);
        EXPECT_EQ(response.status, 200) << "reader " << i;
        EXPECT_EQ(response.header("Content-Length").toLongLong(), response.body.size()) << "reader " << i;
    }
    EXPECT_EQ(answers.front(), answers.back());

    // The memory the burst took comes back once it is over: most of it (the
    // address checker's own books on the freed memory stay a while).
    qint64 after = 0;
    const bool cameBack = waitUntil([&] {
        after = residentKb();
        return after - before <= (peak - before) / 2;
    }, 60000);
    std::printf("resident memory: %lld kB before, %lld kB at most during, %lld kB after; %d of %d large answers "
                "were in before the small one\n",
                before, peak.load(), after, answeredBeforeSmall, kReaders);
    EXPECT_TRUE(cameBack) << before << " kB before, " << peak << " kB at most, " << after << " kB after";
}

} // namespace
