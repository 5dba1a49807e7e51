/*
 * Builds the board store with the objects it owns, and holds the selection, the screens' request
 * fields, card lookup and toasts. A setter stores the new value first and then emits, so a slot
 * that reads the store back sees the new state. Changing the selection also starts a history read
 * on a background pool, and a counter decides whether its result may still be shown. Two timers
 * set up in the constructor lead to one reload, while another counter records board changes that
 * did not come from a reload.
 */
#include "BoardStore.h"

#include "MCPServerKeeper.h"

#include "account/APIClient.h"
#include "account/AnonymousShareService.h"
#include "mcp/LocalMCPServer.h"
#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"
#include "platform/ServiceConfig.h"
#include "vault/FavoritesManager.h"
#include "vault/FolderManager.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

namespace {
// Assigns and announces a scalar field only when it changes.
template <typename T, typename Signal>
void publish(BoardStore* store, T& field, const T& value, Signal signal) {
    // Ends feedback loops too: a slot that writes the same value back stops here.
    if (field == value)
        return;
    field = value;
    emit(store->*signal)();
}
} // namespace

BoardStore::BoardStore(bool inMemory, BoardStoreServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    MCPServerKeeper::Factory makeServer;
    // The factory dereferences `m_db` and `m_folderManager`, both still null at this point, so it
    // must not run before the constructor has set them. Without a `makeMCPServer` service the
    // keeper gets an empty function.
    if (m_services.makeMCPServer)
        makeServer = [this] { return m_services.makeMCPServer(*m_db, *m_folderManager); };
    m_localServer = std::make_unique<MCPServerKeeper>(std::move(makeServer));
    m_folderManager = std::make_unique<FolderManager>();
    m_folderManager->loadFolders();
    m_favorites = std::make_unique<FavoritesManager>();
    m_favorites->loadFavorites();
    m_db = std::make_shared<DatabaseManager>(inMemory);
    m_apiClient = std::make_shared<APIClient>(ServiceConfig::serviceUrl());
    m_anonymousShareService =
        std::make_unique<AnonymousShareService>(m_apiClient, m_db, ServiceConfig::serviceUrl());

    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(reloadDebounceMs);
    m_reloadDeadline.setSingleShot(true);
    m_reloadDeadline.setInterval(reloadMaxDelayMs);
    // Whichever timer fires first stops the other, so one burst of requests starts one reload.
    // Requests at 0 and 30 ms reload at 80 ms; requests every 40 ms keep pushing the short wait
    // back until the deadline fires at 250 ms.
    const auto startReload = [this] {
        m_reloadTimer.stop();
        m_reloadDeadline.stop();
        reload();
    };
    connect(&m_reloadTimer, &QTimer::timeout, this, startReload);
    connect(&m_reloadDeadline, &QTimer::timeout, this, startReload);
    // Signals emitted while a snapshot is being applied are the reload's own and must not count as
    // local changes. Being connected here, the counter rises before slots connected later run.
    const auto countLocalChange = [this] {
        if (!m_applyingReload)
            ++m_localBoardChanges;
    };
    connect(this, &BoardStore::cardsByColumnChanged, this, countLocalChange);
    connect(this, &BoardStore::columnsChanged, this, countLocalChange);
    connect(&m_toasts, &ToastSlot::changed, this, &BoardStore::toastChanged);
}

// `->reset()` is the keeper's own method, not the smart pointer's, so the keeper object itself
// lives until the members are destroyed.
BoardStore::~BoardStore() {
    // The quit's first step: agents' calls stop before the watchers and the
    // index end, and the database (a member declared earlier) closes last.
    m_localServer->reset();
    // A task still waiting on an index holds the indexer; its work ends here
    // all the same, before the database goes.
    if (m_fileWatcher)
        m_fileWatcher->stop();
}

std::unique_ptr<BoardStore> BoardStore::openWithFallback(BoardStoreServices services) {
    try {
        // Copies `services`, because the in-memory attempt below still needs them if this one
        // throws.
        return std::make_unique<BoardStore>(false, services);
    } catch (const std::exception& diskError) {
        std::unique_ptr<BoardStore> store;
        try {
            store = std::make_unique<BoardStore>(true, std::move(services));
        } catch (const std::exception&) {
            throw Error(QString::fromLatin1(fatalOpenMessage));
        }
        // Must be set before the board is loaded, since the load is what tells the user.
        store->m_openFailureNotice = loadFailureMessage(diskError);
        return store;
    }
}

// ---- Fields written by screens ----

void BoardStore::setSelectedCardId(const std::optional<QString>& id) {
    if (m_selectedCardId == id)
        return;
    m_selectedCardId = id;
    emit selectedCardIdChanged();
    // Works from the member rather than `id`: if a slot of the signal above changed the selection
    // again, the newer card is read.
    refreshSelectedCardActivity();
}

// Raising the counter outdates every read still running, even when the selection is cleared.
// Select A (read 1), then B (read 2): A's late answer carries 1, no longer matches and is dropped.
void BoardStore::refreshSelectedCardActivity() {
    // A long history (an agent that moved the card all day) takes tens of
    // milliseconds to read: it is read elsewhere, and until it is here the
    // cache holds no history.
    const quint64 read = ++m_activityReads;
    if (!m_selectedCardActivityCache.isEmpty()) {
        m_selectedCardActivityCache.clear();
        emit selectedCardActivityCacheChanged();
    }
    if (m_selectedCardId)
        readSelectedCardActivity(*m_selectedCardId, read);
}

// The parameters are taken by value because the coroutine outlives its caller's arguments once it
// suspends.
QCoro::Task<void> BoardStore::readSelectedCardActivity(QString cardId, quint64 read) {
    const QPointer<BoardStore> self(this);
    // Kept alive by this frame until the read is over.
    const std::shared_ptr<DatabaseManager> db = m_db;
    // Copied so that the pool thread never touches the store, which may be destroyed meanwhile.
    const auto readActivity = m_services.readActivity;
    // Shared by the worker and this frame without a lock: the worker writes it before the future
    // finishes, and it is read only after the wait.
    const auto history = std::make_shared<QList<CardEvent>>();
    QFuture<void> reading =
        QtConcurrent::run(BackgroundPool::instance(), [db, cardId, readActivity, history] {
            try {
                *history = readActivity(*db, cardId);
            } catch (const std::exception&) {
                // An unreadable history shows as none.
            }
        });
    co_await reading;
    // The null check comes first, as the store may have gone during the wait.
    if (!self || self->m_activityReads != read || self->m_selectedCardId != cardId)
        co_return;
    // Replaces the whole cache, so it holds one card at most. A failed read leaves an entry with
    // an empty list, unlike the missing entry while reading.
    self->m_selectedCardActivityCache = {{cardId, std::move(*history)}};
    emit self->selectedCardActivityCacheChanged();
}

// Announces every call without comparing, even when none replaces none.
void BoardStore::setConfirmRequest(std::optional<ConfirmRequest> request) {
    m_confirmRequest = std::move(request);
    emit confirmRequestChanged();
}

// Asking for the same file twice is announced once, unless the field was set back to none in
// between.
void BoardStore::setPendingFileToOpen(const std::optional<QString>& fileId) {
    publish(this, m_pendingFileToOpen, fileId, &BoardStore::pendingFileToOpenChanged);
}

void BoardStore::setPendingTitleFocusCardId(const std::optional<QString>& cardId) {
    publish(this, m_pendingTitleFocusCardId, cardId, &BoardStore::pendingTitleFocusCardIdChanged);
}

void BoardStore::setPendingSection(const std::optional<AppSection>& section) {
    publish(this, m_pendingSection, section, &BoardStore::pendingSectionChanged);
}

void BoardStore::setPendingComposerColumnId(const std::optional<QString>& columnId) {
    publish(this, m_pendingComposerColumnId, columnId, &BoardStore::pendingComposerColumnIdChanged);
}

void BoardStore::setActiveSection(AppSection section) {
    publish(this, m_activeSection, section, &BoardStore::activeSectionChanged);
}

void BoardStore::setPendingFileCommand(const std::optional<FileCommand>& command) {
    publish(this, m_pendingFileCommand, command, &BoardStore::pendingFileCommandChanged);
}

// Two renames in a row become {rename, 1} and {rename, 2}; being unequal, both pass the comparison
// in `publish`.
void BoardStore::issueFileCommand(FileCommand::Kind kind) {
    ++m_fileCommandToken;
    setPendingFileCommand(FileCommand{kind, m_fileCommandToken});
}

void BoardStore::requestFileSearchFocus() {
    ++m_pendingFileSearchFocus;
    emit pendingFileSearchFocusChanged();
}

// ---- Reading the board ----

QList<Card> BoardStore::allCards() const {
    QList<Card> cards;
    // A column without a list yields an empty one and adds nothing.
    for (const Column& column : m_columns)
        cards += m_cardsByColumn.value(column.id);
    return cards;
}

// The index gives the column, then a scan of its list gives the position. The card returned is a
// copy, so editing it leaves the board alone, and the position holds only until that list changes.
std::optional<BoardStore::CardLocation> BoardStore::findCard(const QString& cardId) const {
    const auto column = m_cardColumnIndex.constFind(cardId);
    if (column == m_cardColumnIndex.cend())
        return std::nullopt;
    const auto list = m_cardsByColumn.constFind(*column);
    if (list == m_cardsByColumn.cend())
        return std::nullopt;
    for (qsizetype i = 0; i < list->size(); ++i) {
        if (list->at(i).id == cardId)
            return CardLocation{*column, i, list->at(i)};
    }
    return std::nullopt;
}

std::optional<FileEntry> BoardStore::granolaSourceFile(const QString& cardId) const {
    const auto it = m_granolaSourceFileByCard.constFind(cardId);
    if (it == m_granolaSourceFileByCard.cend())
        return std::nullopt;
    return *it;
}

// ---- Toasts ----

void BoardStore::showToast(const QString& message, ToastMessage::ToastType type) {
    m_toasts.show(ToastMessage(message, type));
}

} // namespace vantle
