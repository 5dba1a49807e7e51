// Start-up: the board load, the integration flags, the file shares, the
// launch indexing of the registered folders and the local server's start.

#include "BoardStore.h"
#include "ErrorText.h"
#include "ReadOrDefault.h"

#include "mcp/LocalMCPServer.h"
#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"
#include "platform/Log.h"
#include "vault/FolderManager.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <algorithm>

namespace vantle {

QCoro::Task<void> BoardStore::loadBoard() {
    loadBoardNow();
    QCoro::Task<void> integrations = refreshIntegrations();
    co_await integrations;
}

void BoardStore::loadBoardNow() {
    if (m_openFailureNotice)
        showToast(*m_openFailureNotice, ToastMessage::ToastType::error);

    try {
        m_columns = m_db->fetchColumns();
    } catch (const std::exception& error) {
        showToast(loadFailureMessage(error), ToastMessage::ToastType::error);
        return;
    }
    emit columnsChanged();

    ensureInboxColumn();

    CardsByColumn cards;
    try {
        cards = m_db->fetchCardsByColumn();
    } catch (const std::exception& error) {
        showToast(loadFailureMessage(error), ToastMessage::ToastType::error);
        return;
    }
    // After the load every column has a list, empty or not.
    for (const Column& column : std::as_const(m_columns)) {
        if (!cards.contains(column.id))
            cards.insert(column.id, {});
    }
    m_cardsByColumn = std::move(cards);
    emit cardsByColumnChanged();
    rebuildCardColumnIndex();

    m_linkedFilesByCard = readOrDefault([&] { return m_db->fetchLinkedFilesByCard(); });
    emit linkedFilesByCardChanged();
    m_linkedCardsByFile = readOrDefault([&] { return m_db->fetchLinkedCardsByFile(); });
    emit linkedCardsByFileChanged();
    m_granolaSourceFileByCard = readOrDefault([&] { return m_db->fetchSourceFilesByCard(); });
    emit granolaSourceFileByCardChanged();
    m_hasAnyFiles = readOrDefault([&] { return m_db->countFiles(); }) > 0;
    emit hasAnyFilesChanged();

    recomputeOverdue();
    startObservingDatabase();

    m_fileWatcher.reset();
    if (m_services.makeFolderIndexing)
        m_fileWatcher = m_services.makeFolderIndexing(m_db);

    m_folderManager->ensureDefaultFolder();

    try {
        m_db->deleteOrphanTags();
    } catch (const std::exception&) {
        // Unused tags stay until the next launch.
    }
    try {
        m_db->pruneStaleFileShares();
    } catch (const std::exception& error) {
        Log::system(QStringLiteral("[BoardStore] orphan reaper failed: ") + describe(error));
    }
    loadFileShares();
}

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
        return QStringLiteral("The local database appears to be corrupt. Quit vantle and remove %1, then relaunch.")
            .arg(*unreadableFile);
    }
    return QStringLiteral("Failed to load board: ") + describe(error);
}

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

void BoardStore::rebuildCardColumnIndex() {
    QHash<QString, QString> index;
    for (auto it = m_cardsByColumn.cbegin(); it != m_cardsByColumn.cend(); ++it) {
        for (const Card& card : it.value())
            index.insert(card.id, it.key());
    }
    m_cardColumnIndex = std::move(index);
}

void BoardStore::recomputeOverdue() {
    const qint64 overdue = m_overdue.count(m_cardsByColumn, OverdueCounter::currentDay());
    if (overdue == m_overdueCount)
        return;
    m_overdueCount = overdue;
    emit overdueCountChanged();
}

QCoro::Task<void> BoardStore::refreshIntegrations() {
    const QPointer<BoardStore> self(this);
    const quint64 serial = ++m_integrationRefreshes;
    std::optional<QString> path;
    if (const auto find = m_services.findClaudeExecutable) {
        QFuture<std::optional<QString>> search = QtConcurrent::run(find);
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
    const bool tokenStored = m_services.granolaTokenStored && m_services.granolaTokenStored();
    if (m_granolaConnected != tokenStored) {
        m_granolaConnected = tokenStored;
        emit granolaConnectedChanged();
    }
}

void BoardStore::loadFileShares() {
    try {
        m_fileShares = ReloadSnapshot::keyedShares(m_db->fetchAllFileShares());
    } catch (const std::exception& error) {
        Log::system(QStringLiteral("[BoardStore] fetchAllFileShares failed: ") + describe(error));
        return;
    }
    emit fileSharesChanged();
}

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

QCoro::Task<void> BoardStore::indexRegisteredFoldersInBackground() {
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    if (!watcher)
        co_return;
    const QPointer<BoardStore> self(this);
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

void BoardStore::startMCPServer() {
    if (m_mcpServer || !m_services.makeMCPServer)
        return;
    std::unique_ptr<LocalMCPServer> server;
    try {
        server = m_services.makeMCPServer(*m_db, *m_folderManager);
        server->start();
    } catch (const std::exception& error) {
        Log::info(QStringLiteral("[MCP] Failed to start server: ") + describe(error));
        return;
    }
    m_mcpServer = std::move(server);
    Log::info(QStringLiteral("[MCP] Local server started on port ") + QString::number(m_mcpServer->actualPort()));
}

} // namespace vantle
