// Start-up: the board load, the integration flags, the file shares, the
// launch indexing of the registered folders and the local server's start.

#include "BoardStore.h"
#include "ErrorText.h"
#include "MCPServerKeeper.h"
#include "ReadOrDefault.h"

#include "mcp/LocalMCPServer.h"
#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "vault/FolderManager.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QtConcurrent>

#include <algorithm>

namespace vantle {

// What the load reads, gathered on a worker so that a large board never
// holds the GUI thread. The columns' and cards' failures are kept to be
// told on the GUI thread; the other parts fall back to empty.
struct BoardLoadRead {
    // If set, readBoard stopped there and the other fields keep their empty defaults.
    std::exception_ptr columnsError;
    QList<Column> columns;
    // If set, the columns were read, but the cards and the fields after them are empty.
    std::exception_ptr cardsError;
    BoardStore::CardsByColumn cards;
    QHash<QString, QString> cardColumnIndex; // card id -> column id
    QHash<QString, QList<FileEntry>> linkedFilesByCard;
    BoardStore::CardsByColumn linkedCardsByFile;
    QHash<QString, FileEntry> granolaSourceFileByCard;
    bool hasAnyFiles = false;

    // Runs on a worker, so it writes to this struct alone and stores a failed column or card read
    // instead of throwing it. Either failure ends the read, since the later parts are of no use
    // without the board.
    void readBoard(const DatabaseManager& db) {
        try {
            columns = db.fetchColumns();
        } catch (const std::exception&) {
            // Keeps the exception itself, not its text, because loadFailureMessage later looks at
            // its type.
            columnsError = std::current_exception();
            return;
        }
        try {
            cards = db.fetchCardsByColumn();
        } catch (const std::exception&) {
            cardsError = std::current_exception();
            return;
        }
        cardColumnIndex = BoardStore::cardColumnIndexOf(cards);
        linkedFilesByCard = readOrDefault([&] { return db.fetchLinkedFilesByCard(); });
        linkedCardsByFile = readOrDefault([&] { return db.fetchLinkedCardsByFile(); });
        granolaSourceFileByCard = readOrDefault([&] { return db.fetchSourceFilesByCard(); });
        hasAnyFiles = readOrDefault([&] { return db.countFiles(); }) > 0;
    }
};

namespace {

// The tidying after a good load, and the shares it leaves.
struct BoardLoadTidy {
    // Without a value the fetch failed, which loadBoard logs; an empty list means there are no
    // shares.
    std::optional<QList<FileShare>> shares;
    QString pruneError;
    QString sharesError;

    // Separate try blocks let a step run even though an earlier one failed. Stale shares are
    // pruned before the fetch, so the list leaves out what was pruned.
    void run(DatabaseManager& db) {
        try {
            db.deleteOrphanTags();
        } catch (const std::exception&) {
            // Unused tags stay until the next launch.
        }
        try {
            db.pruneStaleFileShares();
        } catch (const std::exception& error) {
            pruneError = describe(error);
        }
        try {
            shares = db.fetchAllFileShares();
        } catch (const std::exception& error) {
            sharesError = describe(error);
        }
    }
};

} // namespace

// Reads the board on a worker, applies it, wakes those waiting in untilLoaded, then tidies on a
// worker and refreshes the integrations. The tidying comes after the signal, so waiting commands
// are not held up by it, and it is skipped when the load failed. After a wait self is checked
// before any member is used, because the store may have been destroyed meanwhile.
QCoro::Task<void> BoardStore::loadBoard() {
    const QPointer<BoardStore> self(this);
    if (m_openFailureNotice)
        showToast(*m_openFailureNotice, ToastMessage::ToastType::error);

    // The frame keeps the database alive across the read, as reload() does.
    const std::shared_ptr<DatabaseManager> db = m_db;
    // Shared by the worker's lambda and this frame, so the result outlives whichever ends first.
    const auto read = std::make_shared<BoardLoadRead>();
    {
        // Named, not a temporary of the co_await expression (see reload()).
        QFuture<void> reading = QtConcurrent::run(BackgroundPool::instance(), [db, read] { read->readBoard(*db); });
        co_await reading;
    }
    if (!self)
        co_return;
    const std::optional<QString> failure = applyLoadedBoard(std::move(*read));
    // Settled also when it failed: a command waiting for it says why.
    m_firstLoad.ended = true;
    // Set before the signal, since untilLoaded reads it on resuming. An empty text stands for
    // success.
    m_firstLoad.failureToast = failure.value_or(QString());
    emit loadSettled();
    if (failure)
        co_return;

    const auto tidy = std::make_shared<BoardLoadTidy>();
    {
        QFuture<void> tidying = QtConcurrent::run(BackgroundPool::instance(), [db, tidy] { tidy->run(*db); });
        co_await tidying;
    }
    if (!self)
        co_return;
    if (!tidy->pruneError.isEmpty())
        Log::system(QStringLiteral("[BoardStore] orphan reaper failed: ") + tidy->pruneError);
    if (tidy->shares) {
        m_fileShares = ReloadSnapshot::keyedShares(*tidy->shares);
        emit fileSharesChanged();
    } else {
        Log::system(QStringLiteral("[BoardStore] fetchAllFileShares failed: ") + tidy->sharesError);
    }

    QCoro::Task<void> integrations = refreshIntegrations();
    co_await integrations;
}

// Goes straight on when the load has already ended. After a failed load each caller shows the
// toast again and gets false; a destroyed store gives false without a toast.
QCoro::Task<bool> BoardStore::untilLoaded() {
    const QPointer<BoardStore> self(this);
    // Also before the load has begun: a command given as the window appears.
    if (!m_firstLoad.ended)
        co_await qCoro(this, &BoardStore::loadSettled);
    if (!self)
        co_return false;
    if (m_firstLoad.failureToast.isEmpty())
        co_return true;
    showToast(m_firstLoad.failureToast, ToastMessage::ToastType::error);
    co_return false;
}

// Returns the failure text, or nullopt on success. A failed column read leaves the board's data as
// it was; a failed card read leaves the new columns shown but stops before the card lists, the
// database observation, the file watcher and the default folder.
std::optional<QString> BoardStore::applyLoadedBoard(BoardLoadRead&& read) {
    const auto fail = [this](const std::exception_ptr& failure) {
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            message = loadFailureMessage(error);
        }
        showToast(message, ToastMessage::ToastType::error);
        return message;
    };
    if (read.columnsError)
        return fail(read.columnsError);
    m_columns = std::move(read.columns);
    emit columnsChanged();

    ensureInboxColumn();

    if (read.cardsError)
        return fail(read.cardsError);
    CardsByColumn cards = std::move(read.cards);
    // After the load every column has a list, empty or not.
    for (const Column& column : std::as_const(m_columns)) {
        if (!cards.contains(column.id))
            cards.insert(column.id, {});
    }
    m_cardsByColumn = std::move(cards);
    // The index is in place before the views hear of the cards.
    m_cardColumnIndex = std::move(read.cardColumnIndex);
    emit cardsByColumnChanged();

    m_linkedFilesByCard = std::move(read.linkedFilesByCard);
    emit linkedFilesByCardChanged();
    m_linkedCardsByFile = std::move(read.linkedCardsByFile);
    emit linkedCardsByFileChanged();
    m_granolaSourceFileByCard = std::move(read.granolaSourceFileByCard);
    emit granolaSourceFileByCardChanged();
    m_hasAnyFiles = read.hasAnyFiles;
    emit hasAnyFilesChanged();

    // Counts from m_cardsByColumn, so it has to follow the assignment above.
    recomputeOverdue();
    startObservingDatabase();

    // The old watcher is let go before a new one is made. With no factory it stays null, and the
    // folder methods then return without indexing.
    m_fileWatcher.reset();
    if (m_services.makeFolderIndexing)
        m_fileWatcher = m_services.makeFolderIndexing(m_db);

    m_folderManager->ensureDefaultFolder();
    return std::nullopt;
}

// An unreadable file can show up as a DatabaseError of that kind or as an SQL error with a
// matching code; both lead to the text that names the file. A DatabaseError without a path falls
// back to the default database path. Other errors get the general text.
QString BoardStore::loadFailureMessage(const std::exception& error) {
    std::optional<QString> unreadableFile;
    if (const auto* dbError = dynamic_cast<const DatabaseError*>(&error)) {
        if (dbError->kind() == DatabaseError::Kind::unreadableDatabase)
            unreadableFile = dbError->path().isEmpty() ? DatabaseManager::databasePath() : dbError->path();
    } else if (const auto* sqlError = dynamic_cast<const db::SqlError*>(&error)) {
        if (DatabaseError::isUnreadableCode(sqlError->extendedCode()))
            unreadableFile = DatabaseManager::databasePath();
    }
    if (unreadableFile) {
        return QStringLiteral(
                   "The local database appears to be corrupt. Quit vantle and remove %1, then relaunch.")
            .arg(*unreadableFile);
    }
    return QStringLiteral("Failed to load board: ") + describe(error);
}

// A board with columns but no Inbox turns its first one into the Inbox: with positions 0, 1, 2 the
// column at 0 changes type and keeps its id and title. A board without columns, or with an Inbox,
// is left alone.
void BoardStore::ensureInboxColumn() {
    if (m_columns.isEmpty())
        return;
    if (std::any_of(m_columns.cbegin(), m_columns.cend(),
                    [](const Column& column) { return column.type == ColumnType::identified; }))
        return;

    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const Column& a, const Column& b) { return a.position < b.position; });
    emit columnsChanged();

    Column inbox = m_columns.first();
    inbox.type = ColumnType::identified;
    // Written before the new type reaches m_columns. On failure the load goes on without an Inbox,
    // and inboxColumn returns nullopt.
    try {
        m_db->updateColumn(inbox);
    } catch (const std::exception& error) {
        showToast(QStringLiteral("Couldn't initialize inbox column: ") + describe(error),
                  ToastMessage::ToastType::error);
        return;
    }
    m_columns.first() = inbox;
    emit columnsChanged();
    enqueueColumnSync(QStringLiteral("update"), inbox);
}

// Turns column to cards into card to column. It uses no store state, which lets readBoard call it
// on a worker.
QHash<QString, QString> BoardStore::cardColumnIndexOf(const CardsByColumn& cardsByColumn) {
    QHash<QString, QString> index;
    for (auto it = cardsByColumn.cbegin(); it != cardsByColumn.cend(); ++it) {
        for (const Card& card : it.value())
            index.insert(card.id, it.key());
    }
    return index;
}

void BoardStore::rebuildCardColumnIndex() {
    m_cardColumnIndex = cardColumnIndexOf(m_cardsByColumn);
}

// The day is read at each call, so the count can change though no card was edited. The signal goes
// out only when the number differs.
void BoardStore::recomputeOverdue() {
    const qint64 overdue = m_overdue.count(m_cardsByColumn, OverdueCounter::currentDay());
    if (overdue == m_overdueCount)
        return;
    m_overdueCount = overdue;
    emit overdueCountChanged();
}

QCoro::Task<void> BoardStore::refreshIntegrations() {
    const QPointer<BoardStore> self(this);
    // Only the latest call applies its result: if call 1 is still searching when call 2 starts,
    // the counter is 2 and call 1 ends without touching the state.
    const quint64 serial = ++m_integrationRefreshes;
    std::optional<QString> path;
    // Without a finder, path stays nullopt and the executable counts as unavailable.
    if (const auto find = m_services.findClaudeExecutable) {
        QFuture<std::optional<QString>> search = QtConcurrent::run(BackgroundPool::instance(), find);
        path = co_await search;
    }
    if (!self || serial != m_integrationRefreshes)
        co_return;
    if (m_claudePath != path) {
        m_claudePath = path;
        emit claudePathChanged();
    }
    if (m_claudeAvailable != path.has_value()) {
        m_claudeAvailable = path.has_value();
        emit claudeAvailableChanged();
    }
    // A missing check function counts as not connected.
    const bool tokenStored = m_services.granolaTokenStored && m_services.granolaTokenStored();
    if (m_granolaConnected != tokenStored) {
        m_granolaConnected = tokenStored;
        emit granolaConnectedChanged();
    }
}

// On failure the shares already held are kept and no signal goes out.
void BoardStore::loadFileShares() {
    try {
        m_fileShares = ReloadSnapshot::keyedShares(m_db->fetchAllFileShares());
    } catch (const std::exception& error) {
        Log::system(QStringLiteral("[BoardStore] fetchAllFileShares failed: ") + describe(error));
        return;
    }
    emit fileSharesChanged();
}

// Blocks the caller until the folders are indexed and starts watching after that. A folder that
// fails is logged and still watched, so a later change can index it.
void BoardStore::indexRegisteredFolders() {
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    if (!watcher)
        return;
    const QList<RegisteredFolder> folders = m_folderManager->folders();
    for (const RegisteredFolder& folder : folders) {
        try {
            watcher->indexFolderSync(folder.path);
        } catch (const std::exception& error) {
            Log::info(QStringLiteral("[Files] Failed to index ") + folder.path + QStringLiteral(": ") +
                      describe(error));
        }
    }
    for (const RegisteredFolder& folder : folders)
        watchFolderForChanges(folder.path);
}

// The same work without blocking: one folder at a time, each watched as soon as its own indexing
// ends or fails.
QCoro::Task<void> BoardStore::indexRegisteredFoldersInBackground() {
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    if (!watcher)
        co_return;
    const QPointer<BoardStore> self(this);
    // A copy, so the loop does not depend on the manager's list staying unchanged during the
    // waits.
    const QList<RegisteredFolder> folders = m_folderManager->folders();
    for (const RegisteredFolder& folder : folders) {
        try {
            QCoro::Task<void> indexing = watcher->indexFolderAsync(folder.path);
            co_await indexing;
        } catch (const std::exception& error) {
            Log::info(QStringLiteral("[Files] Failed to index ") + folder.path + QStringLiteral(": ") +
                      describe(error));
        }
        if (!self)
            co_return;
        watchFolderForChanges(folder.path);
    }
}

// The path is taken by value so that the coroutine frame owns it during the wait.
QCoro::Task<void> BoardStore::reindexFolder(QString path) {
    // Holds the watcher across the wait, even if the store lets go of it.
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    if (!watcher)
        co_return;
    try {
        // Named, not a temporary of the co_await expression (see reload()).
        QCoro::Task<void> indexing = watcher->indexFolderAsync(path);
        co_await indexing;
    } catch (const std::exception&) {
        // The next change indexes again.
    }
}

// This and the two methods below forward to m_localServer without a null check, so it must exist
// before they are called.
LocalMCPServer* BoardStore::mcpServer() const { return m_localServer->server(); }

void BoardStore::startMCPServer() { m_localServer->start(); }

void BoardStore::stopTakingAgentCalls() { m_localServer->stopTakingCalls(); }

} // namespace vantle
