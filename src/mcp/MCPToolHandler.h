#pragma once

#include "model/CardEvent.h"
#include "model/FileEntry.h"
#include "platform/Error.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class DatabaseManager;
class FolderManager;
class SerialQueue;
struct Card;
struct Column;
struct Tag;

// The board and file tools that agents call through the local server. Lives
// on the GUI thread. callTool runs a tool on the calling thread; callToolAsync
// runs the tools that touch only the board database on the handler's own
// thread, so their SQLite work never holds the GUI thread.
class MCPToolHandler {
public:
    MCPToolHandler(DatabaseManager* db, FolderManager* folderManager);
    ~MCPToolHandler();

    // The nineteen tool definitions in catalogue order.
    static QJsonArray toolDefinitions();

    // Runs the named tool (name compared exactly, with case). Throws
    // ToolError::unknownTool for any other name, and whatever the tool throws.
    QJsonObject callTool(const QString& name, const QJsonObject& arguments);
    // The same call without holding the calling thread: the board and task
    // tools, list_files and read_file run on the handler's database thread,
    // one at a time in the order they are called, and a tool that changes
    // cards commits once; the tools that change a folder (create_file,
    // attach_file, tag_file, delete_file) do their work on its indexing queue
    // and answer once it has run; what they read first from the database is
    // read on the database thread. A call resumed after the handler has gone
    // fails without touching it.
    QCoro::Task<QJsonObject> callToolAsync(QString name, QJsonObject arguments);

    // Whether the named tool touches nothing but the board database.
    static bool isDatabaseTool(const QString& name);
    // list_files and read_file: file tools that change nothing, run whole on
    // the database thread.
    static bool readsFilesOnDatabaseThread(const QString& name);

    // The database thread: made by startDatabaseThread (or the first
    // asynchronous database tool) on the handler's own thread; work handed to
    // it runs in the order given. stopDatabaseThread waits for the work that
    // is running and drops the rest.
    void startDatabaseThread();
    void runOnDatabaseThread(std::function<void()> work);
    // The same; the future ends once `work` has run, or is cancelled when the
    // thread stops before it.
    QFuture<void> startOnDatabaseThread(std::function<void()> work);
    void stopDatabaseThread();

    // callTool, with the steps of a card-changing tool in one transaction and
    // those of a board read of several queries in one read.
    QJsonObject callToolInOneWrite(const QString& name, const QJsonObject& arguments);

    // read_file in two steps: the look-up of the file, which throws what
    // read_file throws before it reads, and the reading, which changes
    // nothing and so need not keep the calls' order.
    QString fileToRead(const QJsonObject& arguments) const;
    static QJsonObject readFileAt(const QString& path);

    // The error of a call the handler's stop dropped before it ran.
    static Error stoppedBeforeRunning();

    // The string member `key` of `arguments`; throws missingParam when it is
    // absent and invalidArgument when it is not a string. An empty string is
    // returned like any other.
    static QString requiredString(const QJsonObject& arguments, const QString& key);

private:
    static QJsonArray buildCatalogue();

    using Tool = QJsonObject (MCPToolHandler::*)(const QJsonObject& arguments);

    // Tool name -> member function. Each tool body registers itself here; a
    // catalogued name without an entry answers as an unknown tool, so a call
    // never reports a success it did not have.
    static const QHash<QString, Tool>& tools();

    // A database tool on the database thread, its answer or error handed back.
    QCoro::Task<QJsonObject> callDatabaseToolAsync(QString name, QJsonObject arguments);
    // `work` on the database thread, its result or exception handed back;
    // throws when the handler stopped before it ran. Nothing after the wait
    // touches the handler, which may be gone by then.
    template <typename T>
    QCoro::Task<T> onDatabaseThread(std::function<T()> work);

    // ---- Board reading tools (MCPBoardTools.cpp) ----
    QJsonObject listTasks(const QJsonObject& arguments);
    QJsonObject getBoardSummary(const QJsonObject& arguments);
    QJsonObject findTaskByTitle(const QJsonObject& arguments);
    QJsonObject getTaskContext(const QJsonObject& arguments);
    QJsonObject listColumns(const QJsonObject& arguments);
    QJsonObject listTags(const QJsonObject& arguments);

    // The card with its tags; throws notFound "Card <id>".
    Card requiredCard(const QString& id) const;
    // The first column, by position, whose lower-cased title equals the
    // lower-cased name (no trimming); throws notFound "Column '<name>'".
    Column requiredColumn(const QString& name) const;

    // ---- Task writing tools (MCPTaskTools.cpp) ----
    QJsonObject createTask(const QJsonObject& arguments);
    QJsonObject updateTask(const QJsonObject& arguments);
    QJsonObject completeTask(const QJsonObject& arguments);
    QJsonObject moveTask(const QJsonObject& arguments);
    QJsonObject deleteTask(const QJsonObject& arguments);
    QJsonObject setDueDate(const QJsonObject& arguments);
    QJsonObject saveDecision(const QJsonObject& arguments);

    // Throws invalidArgument when "priority" is a string other than high,
    // medium or low; any other value passes.
    static void validatePriority(const QJsonObject& arguments);
    // Finds or creates the named tags and makes them the card's tags, in
    // that order, in one write.
    void setCardTags(const QString& cardId, const QStringList& names);
    // A history entry by the agent; its failure never fails a tool.
    void recordEvent(const QString& cardId, CardEvent::Kind kind, const std::optional<QString>& detail);

    // ---- File tools (MCPFileTools.cpp) ----
    // Work of the file tools on a folder's indexing queue. Jobs hold `life`
    // for reading while they run; the handler's end sets `stopping` (a
    // running index stops after its current write), takes `life` for writing
    // (the running job has ended) and sets `ended`, so queued jobs and calls
    // resumed later leave the database and the handler alone.
    struct QueueWork {
        explicit QueueWork(DatabaseManager* database) : db(database) {}
        DatabaseManager* const db;
        QReadWriteLock life;
        std::atomic<bool> stopping{false};
        std::atomic<bool> ended{false};
    };
    using QueueJob = std::function<void(DatabaseManager& db, const std::atomic<bool>& stopping)>;
    // Runs `job` on the folder's indexing queue while the handler lives; the
    // future carries its exception, or an Error when the handler ended first.
    QFuture<void> runOnIndexQueue(const QString& folderPath, QueueJob job);
    // Throws when the handler ended while a call waited.
    static void throwIfEnded(const QueueWork& work);
    // Ends the queue work as described above; from the handler's end.
    void endQueueWork();

    QJsonObject createFile(const QJsonObject& arguments);
    QJsonObject readFile(const QJsonObject& arguments);
    QJsonObject listFiles(const QJsonObject& arguments);
    QJsonObject tagFile(const QJsonObject& arguments);
    QJsonObject attachFile(const QJsonObject& arguments);
    QJsonObject deleteFile(const QJsonObject& arguments);

    // create_file's arguments, checked without touching the disk.
    struct NewFileRequest {
        QString root;
        QString subpath;
        QString filename;
        QByteArray content;
    };
    // A new file written for create_file, not yet indexed.
    struct NewFile {
        QString root;
        QString directory;
        QString subpath;
        QString chosen;
    };
    NewFileRequest newFileRequest(const QJsonObject& arguments) const;
    // The file itself, under its folder, without the indexing.
    static NewFile placeNewFile(const NewFileRequest& request);
    // create_file's answer, with the file's id once it is indexed.
    static QJsonObject newFileAnswer(DatabaseManager& database, const NewFile& file);
    // create_file; with a card id, attach_file's linking of the new file too.
    QCoro::Task<QJsonObject> createFileAsync(QJsonObject arguments, std::optional<QString> cardId = std::nullopt);
    QCoro::Task<QJsonObject> attachFileAsync(QJsonObject arguments);
    QCoro::Task<QJsonObject> tagFileAsync(QJsonObject arguments);
    QCoro::Task<QJsonObject> deleteFileAsync(QJsonObject arguments);
    // tag_file's arguments, checked; what it changes on the queue.
    struct TagChange {
        FileEntry file;
        QStringList add;
        QStringList remove;
    };
    TagChange tagChange(const QJsonObject& arguments) const;
    // Writes the file's tags to its text and the index; the tags it has now.
    static QStringList applyTagChange(DatabaseManager& db, const TagChange& change);
    // Links a file that create_file made to the card; attach_file's answer.
    QJsonObject linkCreatedFile(const QString& cardId, const QJsonObject& created);

    // The index row with that id, or nothing.
    std::optional<FileEntry> findFile(const QString& id) const;
    // The index row with that id; throws notFound "File <id>".
    FileEntry requiredFile(const QString& id) const;
    // Links the file to the card and records it in the card's history.
    void linkFileToCard(const QString& cardId, const QString& fileId, const std::optional<QString>& detail);

    DatabaseManager* db;
    FolderManager* folderManager;
    const std::shared_ptr<QueueWork> m_queueWork;
    // The database tools' thread, made at their first asynchronous call. Last,
    // so it is gone (its running call ended) before anything it uses.
    std::unique_ptr<SerialQueue> m_databaseQueue;
};

template <typename T>
QCoro::Task<T> MCPToolHandler::onDatabaseThread(std::function<T()> work) {
    struct Outcome {
        std::optional<T> result;
        std::exception_ptr error;
    };
    const auto outcome = std::make_shared<Outcome>();
    QFuture<void> running = startOnDatabaseThread([outcome, work = std::move(work)] {
        try {
            outcome->result = work();
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await running;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if (!outcome->result)
        throw stoppedBeforeRunning();
    co_return std::move(*outcome->result);
}

} // namespace vantle
