/*
 * Maps tool names to the member functions that run them, and decides on which thread and in which
 * transaction each runs. callToolAsync sends the four writing file tools to their own coroutines
 * and the database and file-reading tools to the database queue. There callToolInOneWrite picks
 * one read, one write or no outer transaction, and callTool looks the name up and runs it. The
 * table, the name sets and the catalogue are static and shared by all handlers, while each handler
 * has its own queue. The catalogue is kept apart from the table, so a new tool needs an entry in
 * both.
 */
#include "MCPToolHandler.h"

#include "ToolError.h"

#include "model/DatabaseManager.h"
#include "platform/Error.h"
#include "vault/SerialQueue.h"

#include <QCoroFuture>
#include <QSet>

#include <exception>

namespace vantle {

namespace {

// The tools that need the folder registry or re-index a folder: they stay on
// the GUI thread.
const QSet<QString> kFileTools{"create_file", "read_file",   "list_files",
                               "tag_file",    "attach_file", "delete_file"};

// Tools whose steps (reads, the card's row, its history entry, its tags) run
// in one transaction. delete_task's attachment removals are savepoints inside
// it: a failed one ends the tool with the card and the removals before it
// kept, as when each committed alone.
const QSet<QString> kOneWriteTools{"create_task", "update_task", "complete_task", "move_task",
                                   "set_due_date", "delete_task"};
// Reading tools of several queries, run as one read so that a card moved by
// another writer meanwhile shows once, neither twice nor not at all.
const QSet<QString> kOneReadTools{"list_tasks", "get_board_summary", "get_task_context"};

// The texts are read as Latin-1, one character per byte. Descriptions therefore have to stay plain
// ASCII: a UTF-8 dash or accent would reach the client as several wrong characters.
QJsonObject property(const char* type, const char* description) {
    return {{"type", QLatin1StringView(type)}, {"description", QLatin1StringView(description)}};
}
QJsonObject string(const char* description) { return property("string", description); }
QJsonObject boolean(const char* description) { return property("boolean", description); }
QJsonObject integer(const char* description) { return property("integer", description); }
// Built by hand because an array schema also needs "items", which property() does not write. It
// tells clients that each element is a string.
QJsonObject stringList(const char* description) {
    return {{"type", "array"},
            {"items", QJsonObject{{"type", "string"}}},
            {"description", QLatin1StringView(description)}};
}

// A tool definition; the schema gets "required" only when there are required keys.
QJsonObject tool(const char* name, const char* description, const QJsonObject& properties,
                 const QJsonArray& required = {}) {
    // "properties" is present even for a tool without arguments: list_tags passes {} and gets an
    // empty object there.
    QJsonObject schema{{"type", "object"}, {"properties", properties}};
    if (!required.isEmpty())
        schema.insert("required", required);
    return {{"name", QLatin1StringView(name)},
            {"description", QLatin1StringView(description)},
            {"inputSchema", schema}};
}

QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

} // namespace

// The database and the folder manager are held as plain pointers and used by later calls, so both
// must outlive the handler. No database thread is started here; startDatabaseThread does that when
// it is first needed.
MCPToolHandler::MCPToolHandler(DatabaseManager* db, FolderManager* folderManager)
    : db(db), folderManager(folderManager), m_queueWork(std::make_shared<QueueWork>(db)) {}

// Runs in the destructor's body because members are destroyed only after it: the queue and the
// shared QueueWork still exist while the queued work is being ended.
MCPToolHandler::~MCPToolHandler() {
    endQueueWork();
}

// Anything in the table that is not listed in kFileTools counts as a database tool, so a new tool
// runs off the GUI thread by default. One that needs the folder registry must be added to
// kFileTools. An unknown name gives false.
bool MCPToolHandler::isDatabaseTool(const QString& name) {
    return tools().contains(name) && !kFileTools.contains(name);
}

// Both names are also in kFileTools, so isDatabaseTool is false for them and callToolAsync has to
// ask this as well.
bool MCPToolHandler::readsFilesOnDatabaseThread(const QString& name) {
    return name == u"list_files" || name == u"read_file";
}

// Built on the first call, which C++ makes thread-safe for a local static, and never changed
// afterwards, so the GUI and database threads can both look names up without a lock. The entries
// are member pointers, not bound to a handler, so one table serves every instance.
const QHash<QString, MCPToolHandler::Tool>& MCPToolHandler::tools() {
    static const QHash<QString, Tool> table = {
        {"list_tasks", &MCPToolHandler::listTasks},
        {"get_board_summary", &MCPToolHandler::getBoardSummary},
        {"find_task_by_title", &MCPToolHandler::findTaskByTitle},
        {"get_task_context", &MCPToolHandler::getTaskContext},
        {"list_columns", &MCPToolHandler::listColumns},
        {"list_tags", &MCPToolHandler::listTags},
        {"create_task", &MCPToolHandler::createTask},
        {"update_task", &MCPToolHandler::updateTask},
        {"complete_task", &MCPToolHandler::completeTask},
        {"move_task", &MCPToolHandler::moveTask},
        {"create_file", &MCPToolHandler::createFile},
        {"read_file", &MCPToolHandler::readFile},
        {"list_files", &MCPToolHandler::listFiles},
        {"tag_file", &MCPToolHandler::tagFile},
        {"attach_file", &MCPToolHandler::attachFile},
        {"delete_file", &MCPToolHandler::deleteFile},
        {"save_decision", &MCPToolHandler::saveDecision},
        {"delete_task", &MCPToolHandler::deleteTask},
        {"set_due_date", &MCPToolHandler::setDueDate},
    };
    return table;
}

// Runs the tool on the calling thread and opens no transaction of its own; callToolInOneWrite adds
// one where it is wanted. Whatever the tool throws passes through unchanged, and a name missing
// from the table throws unknownTool.
QJsonObject MCPToolHandler::callTool(const QString& name, const QJsonObject& arguments) {
    const auto& table = tools();
    const auto entry = table.constFind(name);
    if (entry == table.constEnd())
        throw ToolError::unknownTool(name);
    return (this->*entry.value())(arguments);
}

// The parameters are taken by value because the coroutine can outlive the caller's expression: its
// frame keeps its own copies while it is suspended, where references could dangle.
QCoro::Task<QJsonObject> MCPToolHandler::callToolAsync(QString name, QJsonObject arguments) {
    // Named tasks: GCC 12 destroys a temporary task of a co_await expression twice.
    if (name == u"create_file") {
        QCoro::Task<QJsonObject> creating = createFileAsync(std::move(arguments));
        co_return co_await creating;
    }
    if (name == u"attach_file") {
        QCoro::Task<QJsonObject> attaching = attachFileAsync(std::move(arguments));
        co_return co_await attaching;
    }
    if (name == u"tag_file") {
        QCoro::Task<QJsonObject> tagging = tagFileAsync(std::move(arguments));
        co_return co_await tagging;
    }
    if (name == u"delete_file") {
        QCoro::Task<QJsonObject> deleting = deleteFileAsync(std::move(arguments));
        co_return co_await deleting;
    }
    // The reading file tools touch only the database and the file: off the
    // calling thread too.
    if (isDatabaseTool(name) || readsFilesOnDatabaseThread(name)) {
        QCoro::Task<QJsonObject> running = callDatabaseToolAsync(std::move(name), std::move(arguments));
        co_return co_await running;
    }
    // With the present table only unknown names get this far: four file tools were handled above,
    // and the other two went to the database thread with the database tools. callTool then throws
    // unknownTool, which the coroutine hands to whoever awaits it.
    co_return callTool(name, arguments);
}

// Repeated calls keep the existing queue. The check takes no lock, so calls to this and to
// stopDatabaseThread must not overlap.
void MCPToolHandler::startDatabaseThread() {
    if (!m_databaseQueue)
        m_databaseQueue = std::make_unique<SerialQueue>(QStringLiteral("vantle.mcp-tools"));
}

// Needs startDatabaseThread to have run first, since the queue pointer is used unchecked. It gives
// no sign of completion; startOnDatabaseThread returns a future for that.
void MCPToolHandler::runOnDatabaseThread(std::function<void()> work) {
    m_databaseQueue->async(std::move(work));
}

// Starts the queue on demand, so callers need no separate start. That also holds after
// stopDatabaseThread: a call then creates a new queue.
QFuture<void> MCPToolHandler::startOnDatabaseThread(std::function<void()> work) {
    startDatabaseThread();
    return m_databaseQueue->run(std::move(work));
}

// Builds the error without throwing it, leaving the caller to choose how it reaches the waiting
// call.
Error MCPToolHandler::stoppedBeforeRunning() {
    return Error(QStringLiteral("The server stopped before the tool ran"));
}

// Destroys the queue and leaves the pointer empty. runOnDatabaseThread must not be used again
// until startDatabaseThread has made another.
void MCPToolHandler::stopDatabaseThread() {
    m_databaseQueue.reset();
}

// The lambda copies the name and arguments because it runs on another thread, apart from this
// coroutine's frame. `this` is captured as a bare pointer, so the handler must still exist when
// the work runs.
QCoro::Task<QJsonObject> MCPToolHandler::callDatabaseToolAsync(QString name, QJsonObject arguments) {
    QCoro::Task<QJsonObject> running =
        onDatabaseThread<QJsonObject>([this, name, arguments] { return callToolInOneWrite(name, arguments); });
    co_return co_await running;
}

// Chooses how much of a tool is one unit. list_tasks runs inside one read and create_task inside
// one write, while save_decision, list_tags and read_file are in neither set and run with no outer
// transaction. A new tool with several dependent steps has to be added to one of the sets to get
// this.
QJsonObject MCPToolHandler::callToolInOneWrite(const QString& name, const QJsonObject& arguments) {
    // The connection is ignored because the tool makes its own calls through `db`; those run
    // inside this read and so see the same state of the board.
    if (kOneReadTools.contains(name))
        return db->dbQueue().read([&](db::Connection&) { return callTool(name, arguments); });
    if (!kOneWriteTools.contains(name))
        return callTool(name, arguments);
    // What a tool wrote before it failed stays written, as when each step
    // committed alone: its error is kept and the transaction still commits.
    std::optional<QJsonObject> result;
    // Carries the tool's exception out of the write block, to be thrown again once the transaction
    // has ended.
    std::exception_ptr error;
    try {
        db->dbQueue().write([&](db::Connection&) {
            // Caught inside the block so that it returns normally and the write commits. If
            // create_task fails while setting tags, the card and its "created" entry are committed
            // and the caller still gets the tag error. Letting the exception leave the block would
            // take the card away too.
            try {
                result = callTool(name, arguments);
            } catch (...) {
                error = std::current_exception();
            }
        });
    } catch (...) {
        // Reached when the write itself fails, for instance at its commit. If the tool had already
        // failed, its own error is kept, as it is the one that explains the call.
        if (!error)
            error = std::current_exception();
    }
    // Checked before the result: when the tool finished but the commit failed, `result` is filled
    // although nothing was stored, and the caller must get the error.
    if (error)
        std::rethrow_exception(error);
    // Set whenever this is reached: the tool either returned, which filled it, or threw, which
    // filled `error` and ended the function above.
    return std::move(*result);
}

// Tells an absent key from one of the wrong type: no "title" throws missingParam, while a null
// title throws "title must be String, got null". An empty string is accepted, so a tool that needs
// text in it has to check that itself.
QString MCPToolHandler::requiredString(const QJsonObject& arguments, const QString& key) {
    const auto member = arguments.constFind(key);
    if (member == arguments.constEnd())
        throw ToolError::missingParam(key);
    if (!member->isString())
        throw ToolError::invalidArgument(key + " must be String, got " + jsonTypeName(*member));
    return member->toString();
}

QJsonArray MCPToolHandler::toolDefinitions() {
    // The catalogue never changes: it is built once and every call gets its
    // own copy (values are copied on write), which keeps tools/list cheap on
    // the GUI thread.
    static const QJsonArray catalogue = buildCatalogue();
    return catalogue;
}

// The schemas only tell clients what to send; nothing here enforces them, and each tool checks its
// own arguments. Property names must match the keys the tools read, such as "due_date" in
// setDueDate, and tool names must match the keys in tools(), or clients are offered a call that
// ends in unknownTool.
QJsonArray MCPToolHandler::buildCatalogue() {
    // Clients get the tools in the order written here, since a JSON array keeps its order, unlike
    // the hash behind tools().
    return {
        tool("list_tasks",
             "List tasks, optionally filtered by column or done status. Returns lightweight "
             "summaries; use get_task_context for full details. Returns priority and structured "
             "tags ({name, color}). Contract updated 2026-04-20.",
             {{"column", string("Column name to filter by")},
              {"include_done", boolean("Include done tasks")},
              {"limit", integer("Max tasks to return (default 50)")}}),
        tool("get_board_summary",
             "Get a markdown summary of the board grouped by column. Excludes done tasks by "
             "default. Returns priority and structured tags ({name, color}). Contract updated "
             "2026-04-20.",
             {{"include_done", boolean("Include done tasks (default false)")}}),
        tool("find_task_by_title",
             "Search for tasks by title (up to 5 matches). Returns priority and structured tags "
             "({name, color}). Contract updated 2026-04-20.",
             {{"query", string("Search query")}}, {"query"}),
        tool("get_task_context",
             "Get full card details and notes for a task. Returns priority and structured tags "
             "({name, color}). Contract updated 2026-04-20.",
             {{"id", string("Task ID")}}, {"id"}),
        tool("list_columns", "List all columns with type tags", {}),
        tool("list_tags",
             "List all tags in the board with usage counts. Use before create_task/update_task to "
             "pick existing tag names.",
             {}),
        tool("create_task", "Create a new task. Supports priority and tags.",
             {{"title", string("Task title")},
              {"description", string("Task description")},
              {"context", string("Additional context")},
              {"column", string("Column name (default: first standard)")},
              {"priority", string("Priority: high, medium, or low")},
              {"tags", stringList("Tag names; auto-creates any that don't exist")}},
             {"title"}),
        tool("update_task",
             "Update an existing task's title, description, context, priority, or tags.",
             {{"id", string("Task ID")},
              {"title", string("New title")},
              {"description", string("New description")},
              {"context", string("New context")},
              {"priority", string("Priority: high, medium, or low; null to clear")},
              {"tags", stringList("Tag names; empty array clears all tags; auto-creates any that "
                                  "don't exist")}},
             {"id"}),
        tool("complete_task", "Mark a task as done", {{"id", string("Task ID")}}, {"id"}),
        tool("move_task", "Move a task to a different column (cannot move to inbox)",
             {{"id", string("Task ID")}, {"column", string("Target column name")}},
             {"id", "column"}),
        tool("create_file",
             "Create a markdown file in the default folder. Optional subfolder routes the file "
             "into <vault>/<subfolder>/.",
             {{"filename", string("File name (e.g., notes.md)")},
              {"content", string("Markdown content")},
              {"subfolder", string("Optional subfolder under the vault (e.g., 'notes'). "
                                   "Auto-created if missing.")}},
             {"filename", "content"}),
        tool("read_file", "Read a file's content",
             {{"id", string("File ID from the index")},
              {"path", string("Relative path within a folder")}}),
        tool("list_files", "List indexed markdown files. Filter by tags for relevance.",
             {{"card_id", string("Filter by card ID")},
              {"folder", string("Filter by folder path")},
              {"tags",
               stringList("Filter by tag names (AND logic: file must have all listed tags)")}}),
        tool("tag_file",
             "Add or remove tags on a file. Updates both the index and the file's YAML "
             "frontmatter.",
             {{"file_id", string("File ID")},
              {"add", stringList("Tag names to add (auto-creates if missing)")},
              {"remove", stringList("Tag names to remove")}},
             {"file_id"}),
        tool("attach_file", "Link a file to a card",
             {{"card_id", string("Card ID")},
              {"file_id", string("File ID to link")},
              {"filename", string("Create new file and link it")},
              {"content", string("Content for new file")}},
             {"card_id"}),
        tool("delete_file", "Delete a file from disk and index", {{"id", string("File ID")}},
             {"id"}),
        tool("save_decision", "Save a decision to the board",
             {{"title", string("Decision title")},
              {"description", string("Decision description")},
              {"area", string("Decision area")}},
             {"title"}),
        tool("delete_task", "Delete a task and its notes and files", {{"id", string("Task ID")}},
             {"id"}),
        tool("set_due_date", "Set or clear a due date on a task",
             {{"id", string("Task ID")},
              {"due_date", string("Due date in YYYY-MM-DD format, or empty to clear")}},
             {"id"}),
    };
}

} // namespace vantle
