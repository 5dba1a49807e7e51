// The server's two ways of answering a call (the GUI thread and the tool
// handler's database thread) on a real board database: the arrival order
// across them, errors on the database thread, and calls in flight at quit.

#include "McpTestClient.h"
#include "ToolFixture.h"

#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "vault/FolderIndexer.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The replies of calls handed to the server, in the order they came,
// collected from whichever thread answers.
struct Replies {
    QMutex lock;
    QStringList order;
    QHash<QString, QJsonObject> bodies;
    QSemaphore arrived;

    std::function<void(QByteArray)> to(const QString& label) {
        return [this, label](QByteArray response) {
            {
                QMutexLocker locker(&lock);
                order.append(label);
                bodies.insert(label, parseResponse(response, true).json());
            }
            arrived.release();
        };
    }
    bool has(const QString& label) {
        QMutexLocker locker(&lock);
        return bodies.contains(label);
    }
    QStringList seen() {
        QMutexLocker locker(&lock);
        return order;
    }
    // The text of a tool call's answer; the error message of a refusal.
    QString text(const QString& label) {
        QMutexLocker locker(&lock);
        const QJsonObject body = bodies.value(label);
        if (body.contains("error"))
            return "error: " + body.value("error").toObject().value("message").toString();
        const QJsonObject result = body.value("result").toObject();
        return result.value("content").toArray().at(0).toObject().value("text").toString();
    }
};

LocalMCPServer::RPCCall toolCall(int id, const char* tool, const QJsonObject& arguments) {
    return {id, "tools/call", {{"name", tool}, {"arguments", arguments}}};
}

class ServerCallsTest : public ToolFixture {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MCPToolHandler>(&db, &folders);
        tools = owned.get();
        server = std::make_unique<LocalMCPServer>(std::move(owned), 0, kToken);
        server->start();
    }
    void TearDown() override {
        gate.release(1000);
        server.reset();
    }

    // Holds the database thread until the gate opens (or 10 s pass).
    void holdDatabaseThread() {
        tools->runOnDatabaseThread([this] { gate.tryAcquire(1, 10000); });
    }

    MCPToolHandler* tools = nullptr;
    std::unique_ptr<LocalMCPServer> server;
    QSemaphore gate;
    Replies replies;
};

// A board tool that arrives while an earlier call waits for the GUI thread
// takes its turn after it: it is not answered while the GUI thread is busy,
// and the two answers come in arrival order.
TEST_F(ServerCallsTest, BoardToolWaitsBehindACallQueuedForTheGuiThread) {
    server->dispatchRPC({1, "tools/list", {}}, replies.to("list"));
    server->dispatchRPC(toolCall(2, "create_task", {{"title", "after the list"}}), replies.to("create"));
    // The GUI thread turns no event loop here, so neither may be answered.
    EXPECT_FALSE(replies.arrived.tryAcquire(1, 500)) << replies.seen().join(", ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return replies.has("list") && replies.has("create"); }));
    EXPECT_EQ(replies.seen(), (QStringList{"list", "create"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'after the list'"), 1);
}

// A file tool waits for the board tools handed to the database thread
// before it, and so reads what they wrote: here the card it asks about is
// deleted first, its file link with it.
TEST_F(ServerCallsTest, FileToolWaitsForTheBoardToolsBeforeIt) {
    const Card card = addCard("linked", "This Week");
    db.insertFileEntry(FileEntry{"F1", "/notes", "plan.md", "Plan", std::nullopt, 1, 1});
    db.linkFile(card.id, "F1", false);
    ASSERT_TRUE(call("list_files", {{"card_id", card.id}}).value("text").toString().contains("plan.md"));

    holdDatabaseThread();
    server->dispatchRPC(toolCall(1, "delete_task", {{"id", card.id}}), replies.to("delete"));
    server->dispatchRPC(toolCall(2, "list_files", {{"card_id", card.id}}), replies.to("files"));
    spin(300);
    EXPECT_FALSE(replies.has("files")) << replies.text("files").toStdString();
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return replies.has("delete") && replies.has("files"); }));
    EXPECT_EQ(replies.seen(), (QStringList{"delete", "files"}));
    EXPECT_EQ(replies.text("files"), "{\"files\":[],\"text\":\"No files found.\"}");
}

// A tool that runs on the GUI thread (create_file) waits for the board
// tools handed to the database thread before it: an agent that deletes a
// card and then files a note of the same name gets the two answers in that
// order, the note written after the card has gone.
TEST_F(ServerCallsTest, GuiThreadToolWaitsForTheBoardToolsBeforeIt) {
    const QString vault = AppPaths::documentsDir() + "/vault";
    QDir().mkpath(vault);
    folders.registerFolder(vault);
    const Card card = addCard("plan", "This Week");

    holdDatabaseThread();
    server->dispatchRPC(toolCall(1, "delete_task", {{"id", card.id}}), replies.to("delete"));
    server->dispatchRPC(toolCall(2, "create_file", {{"filename", "plan.md"}, {"content", "# Plan\n"}}),
                        replies.to("create"));
    spin(300);
    EXPECT_FALSE(replies.has("create")) << replies.text("create").toStdString();
    EXPECT_FALSE(QFile::exists(vault + "/plan.md"));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return replies.has("delete") && replies.has("create"); }));
    EXPECT_EQ(replies.seen(), (QStringList{"delete", "create"}));
    EXPECT_EQ(replies.text("delete"), "{\"ok\":true}");
    EXPECT_TRUE(replies.text("create").contains("\"filename\":\"plan.md\"")) << replies.text("create").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE id = ?", {card.id}), 0);
}

// A tool that fails on the database thread is answered with its error, and
// the thread goes on serving the calls after it.
TEST_F(ServerCallsTest, FailuresOnTheDatabaseThreadAreAnsweredAndTheThreadGoesOn) {
    db.dbQueue().write([](db::Connection& conn) {
        conn.execute("CREATE TRIGGER refuse_blocked BEFORE INSERT ON cards WHEN NEW.title = 'blocked' "
                     "BEGIN SELECT RAISE(ABORT, 'cards refused'); END");
    });
    const struct {
        const char* label;
        const char* tool;
        QJsonObject arguments;
        QString answer; // the start of the answer's text
    } cases[] = {
        {"tool error", "move_task", {{"id", "C1"}, {"column", "Nowhere"}}, "Error: Not found: Column 'Nowhere'"},
        {"missing argument", "create_task", {}, "Error: Missing required parameter: title"},
        {"database error", "create_task", {{"title", "blocked"}}, "Error: "},
        {"after the errors", "create_task", {{"title", "still served"}}, "{\"id\":"},
    };
    int id = 0;
    for (const auto& c : cases)
        server->dispatchRPC(toolCall(++id, c.tool, c.arguments), replies.to(c.label));
    // Answered on the database thread: no event loop turns meanwhile.
    for (int i = 0; i < id; ++i)
        ASSERT_TRUE(replies.arrived.tryAcquire(1, 10000)) << replies.seen().join(", ").toStdString();
    QStringList labels;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        labels << c.label;
        EXPECT_TRUE(replies.text(c.label).startsWith(c.answer)) << replies.text(c.label).toStdString();
    }
    EXPECT_EQ(replies.seen(), labels);
    EXPECT_TRUE(replies.text("database error").contains("cards refused")) << replies.text("database error").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'blocked'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'still served'"), 1);
}

// Calls handed over on the listener's thread while the GUI thread answers
// its own. Once a GUI-thread call is answered, none is counted on the GUI
// thread any more, so the next board tool is answered on the database thread
// with no event loop turning. The race detector's build also sees that the
// count, written on the GUI thread and read on the listener's, is kept under
// its lock: the listener's thread learns that the answer is out through a
// relaxed flag, which orders nothing, as from an agent in another process.
TEST_F(ServerCallsTest, OnceTheGuiThreadsCallIsAnsweredABoardToolTakesTheDatabaseThread) {
    std::atomic<bool> listAnswered{false};
    std::thread listener([&] {
        server->dispatchRPC({1, "tools/list", {}}, replies.to("list"));
        while (!listAnswered.load(std::memory_order_relaxed))
            QThread::msleep(1);
        server->dispatchRPC(toolCall(2, "create_task", {{"title", "after the list"}}), replies.to("create"));
    });
    const bool listed = waitUntil([&] { return replies.has("list"); });
    // Nothing turns the GUI thread's event loop from here on.
    listAnswered.store(true, std::memory_order_relaxed);
    const bool bothAnswered = replies.arrived.tryAcquire(2, 10000);
    listener.join();
    ASSERT_TRUE(listed);
    ASSERT_TRUE(bothAnswered) << replies.seen().join(", ").toStdString();
    EXPECT_EQ(replies.seen(), (QStringList{"list", "create"}));
    EXPECT_TRUE(replies.text("create").startsWith("{\"id\":")) << replies.text("create").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'after the list'"), 1);
}

// Quit with calls in flight: the call that runs finishes and is answered,
// the ones waiting their turn on either thread are refused and never run,
// and a connection made during the quit is not served. Every write an
// agent was told of is stored; nothing it was refused is.
TEST_F(ServerCallsTest, QuitAnswersTheRunningCallAndRefusesTheWaitingOnes) {
    const quint16 port = server->actualPort();
    // The database is held, so the first call stays running.
    QSemaphore held;
    QSemaphore quitting;
    std::thread holder([&] {
        db.dbQueue().read([&](db::Connection&) {
            held.release();
            quitting.tryAcquire(1, 10000);
            // The quit is under way (and waits for the running call) before
            // the database is free again.
            QThread::msleep(200);
        });
    });
    held.acquire();
    const auto counts = [this](qsizetype running, qsizetype waiting) {
        return [this, running, waiting] {
            const LocalMCPServer::CallCounts now = server->callCounts();
            return now.running == running && now.waiting == waiting;
        };
    };
    WireCall running(port, createTask(1, "running at quit"));
    ASSERT_TRUE(waitUntil(counts(1, 0)));
    WireCall queuedForTools(port, createTask(2, "queued for the tool thread"));
    ASSERT_TRUE(waitUntil(counts(1, 1)));
    // Nothing turns the GUI thread's event loop from here on, so these two
    // stay queued for it.
    const auto waitWithoutEvents = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QThread::msleep(5);
        return done();
    };
    WireCall queuedForGui(port, R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_files"}})");
    ASSERT_TRUE(waitWithoutEvents(counts(1, 2)));
    WireCall boardBehindGui(port, createTask(4, "queued behind the GUI thread"));
    ASSERT_TRUE(waitWithoutEvents(counts(1, 3)));

    // A connection made while the quit waits for the running call.
    std::unique_ptr<WireCall> duringQuit;
    std::thread latecomer([&] {
        quitting.tryAcquire(1, 10000);
        QThread::msleep(50);
        duringQuit = std::make_unique<WireCall>(port, createTask(5, "sent during the quit"));
    });
    quitting.release(2);
    server.reset();
    holder.join();
    latecomer.join();
    for (WireCall* wire : {&running, &queuedForTools, &queuedForGui, &boardBehindGui, duringQuit.get()})
        wire->finish();

    const QJsonObject answered = running.json();
    ASSERT_TRUE(answered.contains("result")) << running.received.toStdString();
    EXPECT_FALSE(answered.value("result").toObject().contains("isError"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'running at quit'"), 1);

    const struct {
        const char* name;
        WireCall& wire;
        int id;
    } refusedCalls[] = {
        {"queued for the tool thread", queuedForTools, 2},
        {"queued for the GUI thread", queuedForGui, 3},
        {"board tool behind the GUI thread", boardBehindGui, 4},
    };
    for (const auto& c : refusedCalls) {
        SCOPED_TRACE(c.name);
        const QJsonObject refusal = c.wire.json();
        EXPECT_EQ(refusal.value("id"), QJsonValue(c.id)) << c.wire.received.toStdString();
        EXPECT_EQ(refusal.value("error").toObject().value("message"),
                  "The server is stopping; the call was not run.");
    }
    // Not run, whether it was turned away at the door or refused.
    EXPECT_FALSE(duringQuit->json().contains("result")) << duringQuit->received.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title LIKE 'queued%' OR title LIKE 'sent%'"), 0);
}

// Whether a connection to the loopback `port` is refused: the server's
// listeners are closed.
bool connectionRefused(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    ::close(fd);
    return refused;
}

// Whether a thread of this process is named `name` (as the system keeps
// it: its first 15 bytes).
bool threadNamed(const QByteArray& name) {
    const QByteArray shown = name.left(15);
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(tasks.begin(), tasks.end(), [&](const QString& task) {
        QFile comm("/proc/self/task/" + task + "/comm");
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == shown;
    });
}

// A read_file answer still being made when the quit comes is finished and
// handed out, once: the quit waits for the answers being made. The note is
// a FIFO, so the answer is held in the making until its words are written,
// which happens only once the quit has closed the port and ended the tools'
// database thread, the step before it answers what is unfinished.
TEST_F(ServerCallsTest, AReadAnswerBeingMadeAtQuitIsDeliveredOnce) {
    const QString vault = AppPaths::documentsDir() + "/held-vault";
    const QString note = vault + "/held.md";
    write(note, "indexed as a file");
    folders.registerFolder(vault);
    FolderIndexer(db).indexFolder(vault);
    const std::optional<FileEntry> file = db.fetchFile(vault, "held.md");
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::remove(note));
    ASSERT_EQ(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);

    const quint16 port = server->actualPort();
    // The thread names itself once it runs.
    ASSERT_TRUE(waitUntil([] { return threadNamed("vantle.mcp-tools"); }));
    WireCall reading(port, toolCallBody(1, "read_file", {{"id", file->id}}));
    // The answer's maker has opened the note and waits for its words.
    int writer = -1;
    ASSERT_TRUE(waitUntil([&] {
        writer = ::open(QFile::encodeName(note).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }, 30000));
    std::thread words([&] {
        QDeadlineTimer deadline(30000);
        while ((!connectionRefused(port) || threadNamed("vantle.mcp-tools")) && !deadline.hasExpired())
            QThread::msleep(5);
        const QByteArray text = "written while the server quits";
        [[maybe_unused]] const ssize_t written = ::write(writer, text.constData(), size_t(text.size()));
        ::close(writer);
    });
    server.reset();
    words.join();
    reading.finish();

    EXPECT_EQ(reading.received.count("HTTP/1.1 "), 1);
    const QJsonObject answer = reading.json();
    const QString text = answer.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object().value("text"), "written while the server quits")
        << reading.received.toStdString();
}

} // namespace
