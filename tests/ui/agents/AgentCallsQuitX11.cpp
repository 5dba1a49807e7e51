// The built program on an X server of this test's own, over 40,000 notes:
// an agent's create_file waits behind the folder's first index, more calls
// wait behind it, and the person presses Ctrl+Q. The program ends promptly
// and leaves no process behind; every call is answered (an acknowledged
// write is stored, the others are refused and left nothing); and from the
// moment the quit refuses the waiting calls, the server takes no
// connection.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace vantle;

namespace {

constexpr int kNotes = 40'000;

// One agent call, one connection, through curl: what it answered.
struct AgentCall {
    QProcess* curl = nullptr;
    bool finished() const { return curl->state() == QProcess::NotRunning; }
    // The JSON-RPC answer; empty when the connection gave none.
    QJsonObject answer() const {
        return QJsonDocument::fromJson(curl->readAllStandardOutput()).object();
    }
};

QString readToken() {
    QFile file(AppPaths::dataDir() + "/mcp.token");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString toolText(const QJsonObject& answer) {
    return answer.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
}
QString errorText(const QJsonObject& answer) {
    return answer.value("error").toObject().value("message").toString();
}

class AgentCallsQuit : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(350, 450, {"curl"});
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
    }

    AgentCall call(int id, const char* tool, const QJsonObject& arguments) {
        const QByteArray body = QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                                          {"id", id},
                                                          {"method", "tools/call"},
                                                          {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}})
                                    .toJson(QJsonDocument::Compact);
        const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(port);
        return {run("curl", {"-s", "-m", "120", "-H", "Authorization: Bearer " + token, "-H",
                             "Content-Type: application/json", "-d", QString::fromUtf8(body), url})};
    }

    // A connection to the server now, with its health check.
    enum class Probe { refused, closedUnanswered, answered };
    Probe probeServer() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000))
            return Probe::refused;
        socket.write(QStringLiteral("GET /mcp HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nConnection: close\r\n\r\n")
                         .arg(port)
                         .toLatin1());
        QByteArray reply;
        while (socket.waitForReadyRead(3000))
            reply += socket.readAll();
        return reply.isEmpty() ? Probe::closedUnanswered : Probe::answered;
    }

    QString token;
};

} // namespace

TEST_F(AgentCallsQuit, CtrlQWithAgentCallsInFlightAnswersEachAndLeavesNothingRunning) {
    const QString folder = AppPaths::documentsDir() + "/vantle";
    for (int i = 0; i < kNotes; ++i) {
        const QString sub = folder + QStringLiteral("/d%1").arg(i % 40);
        if (i < 40)
            QDir().mkpath(sub);
        QFile note(sub + QStringLiteral("/note-%1.md").arg(i));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(QStringLiteral("---\ntags: [quit, t%1]\n---\n# Note %2\n\nSome words.\n").arg(i % 30).arg(i).toUtf8());
    }
    QProcess* app = run("vantle", {}, true);
    ASSERT_TRUE(app);
    QString main;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            main = xdotool({"search", "--onlyvisible", "--name", "^vantle$"}).section('\n', 0, 0);
            token = readToken();
            return !main.isEmpty() && !token.isEmpty();
        },
        30000))
        << app->readAll().toStdString();

    // Acknowledged before the quit: stored.
    AgentCall before = call(1, "create_task", {{"title", "acknowledged before quit"}});
    ASSERT_TRUE(test::waitUntil([&] { return before.finished(); }, 60000));
    ASSERT_FALSE(toolText(before.answer()).isEmpty()) << "the first call was not answered";

    // The agent's file waits behind the folder's first index; the rest
    // waits behind it.
    AgentCall creating = call(2, "create_file", {{"filename", "agent-note.md"}, {"content", "# Agent note\n"}});
    test::spin(500);
    ASSERT_FALSE(creating.finished()) << "the first index ended before the quit; nothing was in flight";
    struct Waiting {
        const char* tool;
        QJsonObject arguments;
    };
    const Waiting waiting[] = {
        {"create_task", {{"title", "queued one"}}},
        {"list_files", {}},
        {"create_task", {{"title", "queued two"}}},
        {"tag_file", {{"file_id", "nope"}, {"add", QJsonArray{"x"}}}},
    };
    QList<AgentCall> queued;
    for (const Waiting& w : waiting) {
        queued << call(3 + int(queued.size()), w.tool, w.arguments);
        test::spin(100);
    }
    test::spin(400);
    for (const AgentCall& c : queued)
        ASSERT_FALSE(c.finished()) << "a call behind create_file was answered before the quit";

    const qint64 session = app->processId();
    ASSERT_TRUE(test::runningInSession(session).contains(session)) << "the program leads no session of its own";
    xdotool({"windowactivate", "--sync", main});
    test::spin(300);
    QElapsedTimer sinceQuit;
    QProcess key;
    key.setProcessEnvironment(env);
    key.start("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(key.waitForFinished(10000) && key.exitCode() == 0);
    sinceQuit.start();

    // From the first refusal on, the quit has begun: a new connection is
    // refused at once, neither taken nor left hanging.
    qint64 refusedAt = -1;
    int probes = 0;
    int taken = 0;
    qint64 slowest = 0;
    while (app->state() != QProcess::NotRunning && sinceQuit.elapsed() < 60000) {
        // Waited on directly: this loop turns no event loop for the
        // process's end to be noticed.
        QProcess* first = queued.first().curl;
        if (refusedAt < 0 && (first->waitForFinished(1) || first->state() == QProcess::NotRunning))
            refusedAt = sinceQuit.elapsed();
        const bool afterRefusal = refusedAt >= 0;
        QElapsedTimer took;
        took.start();
        const Probe probe = probeServer();
        if (afterRefusal) {
            ++probes;
            taken += probe == Probe::refused ? 0 : 1;
            slowest = std::max(slowest, took.elapsed());
        }
        app->waitForFinished(afterRefusal ? 1 : 5);
    }
    const qint64 ended = sinceQuit.elapsed();
    std::printf("the waiting calls were refused %lld ms after Ctrl+Q, the program ended after %lld ms; %d "
                "connections tried in between\n",
                qlonglong(refusedAt), qlonglong(ended), probes);
    EXPECT_TRUE(app->state() == QProcess::NotRunning) << "Ctrl+Q did not end the program";
    EXPECT_LT(ended, 30000) << "the program took " << ended << " ms to end";
    EXPECT_EQ(app->exitCode(), 0) << app->readAll().toStdString();
    EXPECT_GE(refusedAt, 0) << "no waiting call was refused while the program ran";
    EXPECT_EQ(taken, 0) << "the server took " << taken << " of " << probes << " connections after the quit began";
    EXPECT_LT(slowest, 1000) << "a connection after the quit began waited " << slowest << " ms";

    // Every call answered, none hung.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            bool all = creating.finished();
            for (const AgentCall& c : queued)
                all = all && c.finished();
            return all;
        },
        10000));
    const QJsonObject created = creating.answer();
    EXPECT_EQ(errorText(created), "The server stopped before the call finished.")
        << QJsonDocument(created).toJson().toStdString();
    for (const AgentCall& c : queued)
        EXPECT_EQ(errorText(c.answer()), "The server is stopping; the call was not run.");
    EXPECT_TRUE(test::waitUntil([&] { return test::runningInSession(session).isEmpty(); }, 10000))
        << test::runningInSession(session).size() << " processes of the program's session still run";

    // What was acknowledged is stored; what was refused left nothing.
    QProcess sqlite;
    sqlite.start("sqlite3", {AppPaths::dataDir() + "/vantle.db",
                             "SELECT title FROM cards WHERE source = 'claude' ORDER BY title"});
    if (sqlite.waitForStarted(5000) && sqlite.waitForFinished(10000)) {
        EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), "acknowledged before quit");
    }
    EXPECT_FALSE(QFile::exists(folder + "/agent-note.md"));
}
