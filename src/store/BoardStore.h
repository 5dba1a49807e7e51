#pragma once

#include "AppSection.h"
#include "BoardStoreServices.h"
#include "ConfirmRequest.h"
#include "FirstTimeSeed.h"
#include "FolderIndexing.h"
#include "OverdueCounter.h"
#include "ReloadSnapshot.h"
#include "SyncEngineRef.h"
#include "ToastSlot.h"

#include "db/Database.h"
#include "model/Card.h"
#include "model/CardEvent.h"
#include "model/Column.h"
#include "model/FileEntry.h"
#include "model/FileShare.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace vantle {

class APIClient;
class AnonymousShareService;
class DatabaseManager;
struct BoardLoadRead;
class FavoritesManager;
class FolderManager;
class LocalMCPServer;
class MCPServerKeeper;
class UserSession;

// The one owner of the live board, on the GUI thread. Screens read its
// published fields (each with its change signal), write a few of them and
// call its operations; every board write goes through its DatabaseManager
// first and is published at once. Changes made by other writers (the agents'
// tools, the folder indexer, the meeting import) arrive through the
// database observation and a debounced reload.
//
// The operations are spread over files by area: BoardStore.cpp (state,
// toasts, selection), BoardStoreLoad.cpp (start-up), BoardStoreReload.cpp
// (observation and reload), BoardStoreSync.cpp (session and sync queue).
class BoardStore : public QObject {
    Q_OBJECT
public:
    using CardsByColumn = QHash<QString, QList<Card>>;

    // A file command from the menu for the files screen; the token makes two
    // equal commands in a row differ.
    struct FileCommand {
        enum class Kind { rename, trash, reveal, newFolder };
        Kind kind = Kind::rename;
        quint64 token = 0;
        friend bool operator==(const FileCommand&, const FileCommand&) = default;
    };

    // The last acceptance of an Inbox card: the target column plays its
    // celebration.
    struct AcceptCelebration {
        QString columnId;
        qint64 tick = 0;
        friend bool operator==(const AcceptCelebration&, const AcceptCelebration&) = default;
    };

    // Where a card is: its column, its index in that column's list, the card.
    struct CardLocation {
        QString columnId;
        qsizetype index = 0;
        Card card;
    };

    static constexpr int toastDurationMs = ToastSlot::kShortestMs; // longer toasts stay longer
    static constexpr int reloadDebounceMs = 50;
    // While commits keep coming, a reload still starts this long after the
    // first one it has not shown, so a steady writer never hides the board.
    static constexpr int reloadMaxDelayMs = 250;

    // Opens the board database, in memory or the file in the data folder,
    // after making the folder registry and the favourites from the user
    // defaults. Throws what opening the database throws; loads nothing.
    explicit BoardStore(bool inMemory, BoardStoreServices services = BoardStoreServices::standard(),
                        QObject* parent = nullptr);
    ~BoardStore() override;

    // The store on the on-disk database or, when that cannot be opened, on a
    // new in-memory one whose load first tells the user why. Throws Error
    // with `fatalOpenMessage` when neither opens; the caller stops there.
    static std::unique_ptr<BoardStore>
    openWithFallback(BoardStoreServices services = BoardStoreServices::standard());
    static constexpr const char* fatalOpenMessage = "BoardStore init failed even in-memory";

    // ---- Published fields ----

    const QList<Column>& columns() const { return m_columns; }
    const CardsByColumn& cardsByColumn() const { return m_cardsByColumn; }
    // Card id to column id for every card of `cardsByColumn`; safe on any
    // thread, so the load and the reload make it off the GUI thread.
    static QHash<QString, QString> cardColumnIndexOf(const CardsByColumn& cardsByColumn);
    const QHash<QString, QList<FileEntry>>& linkedFilesByCard() const { return m_linkedFilesByCard; }
    const CardsByColumn& linkedCardsByFile() const { return m_linkedCardsByFile; }
    const QHash<QString, FileEntry>& granolaSourceFileByCard() const { return m_granolaSourceFileByCard; }
    const QHash<QString, QList<CardEvent>>& selectedCardActivityCache() const {
        return m_selectedCardActivityCache;
    }
    const std::optional<ToastMessage>& toast() const { return m_toasts.toast(); }
    ToastSlot& toasts() { return m_toasts; }
    const std::optional<ConfirmRequest>& confirmRequest() const { return m_confirmRequest; }
    bool claudeAvailable() const { return m_claudeAvailable; }
    bool granolaConnected() const { return m_granolaConnected; }
    const std::optional<QString>& claudePath() const { return m_claudePath; }
    bool isScanningGranola() const { return m_isScanningGranola; }
    const std::optional<QString>& pendingFileToOpen() const { return m_pendingFileToOpen; }
    const std::optional<QString>& selectedCardId() const { return m_selectedCardId; }
    const std::optional<QString>& pendingTitleFocusCardId() const { return m_pendingTitleFocusCardId; }
    const std::optional<AcceptCelebration>& acceptCelebration() const { return m_acceptCelebration; }
    quint64 fileDataVersion() const { return m_fileDataVersion; }
    bool hasAnyFiles() const { return m_hasAnyFiles; }
    const std::optional<AppSection>& pendingSection() const { return m_pendingSection; }
    const std::optional<QString>& pendingComposerColumnId() const { return m_pendingComposerColumnId; }
    quint64 pendingFileSearchFocus() const { return m_pendingFileSearchFocus; }
    const QHash<FileSharePath, FileShare>& fileShares() const { return m_fileShares; }
    AppSection activeSection() const { return m_activeSection; }
    const std::optional<FileCommand>& pendingFileCommand() const { return m_pendingFileCommand; }
    qint64 overdueCount() const { return m_overdueCount; }
    // Why the board lives in memory only (the on-disk database could not be
    // opened); none for a board kept on disk.
    const std::optional<QString>& openFailureNotice() const { return m_openFailureNotice; }

    // The fields screens write. Writing the selection runs the selection
    // observer: a new selection reads that card's history.
    void setSelectedCardId(const std::optional<QString>& id);
    void setConfirmRequest(std::optional<ConfirmRequest> request);
    void setPendingFileToOpen(const std::optional<QString>& fileId);
    void setPendingTitleFocusCardId(const std::optional<QString>& cardId);
    void setPendingSection(const std::optional<AppSection>& section);
    void setPendingComposerColumnId(const std::optional<QString>& columnId);
    void setActiveSection(AppSection section);
    // The Granola set-up screen marks the connection it has just made,
    // before the integrations' refresh confirms the stored token.
    void setGranolaConnected(bool connected);
    void setPendingFileCommand(const std::optional<FileCommand>& command);
    // Menu commands: a new file command with the next token; a new request
    // to focus the files search field.
    void issueFileCommand(FileCommand::Kind kind);
    void requestFileSearchFocus();

    // ---- Owned objects ----

    DatabaseManager& db() const { return *m_db; }
    const std::shared_ptr<DatabaseManager>& sharedDb() const { return m_db; }
    FolderManager& folderManager() const { return *m_folderManager; }
    FavoritesManager& favorites() const { return *m_favorites; }
    // The web API client handed to the share service.
    const std::shared_ptr<APIClient>& apiClient() const { return m_apiClient; }
    // Publishes and withdraws public pages of markdown files.
    AnonymousShareService& anonymousShareService() const { return *m_anonymousShareService; }
    // The local MCP server, set only after a successful start; its keeper.
    LocalMCPServer* mcpServer() const;
    MCPServerKeeper& localServer() const { return *m_localServer; }
    // Made by the load; absent before it or without an indexer.
    FolderIndexing* fileWatcher() const { return m_fileWatcher.get(); }

    // The application hands over its sync engine right after making it;
    // the store keeps only a weak reference.
    void setSyncEngine(SyncEngineRef* engine) { m_syncEngine = engine; }
    SyncEngineRef* syncEngine() const { return m_syncEngine.data(); }

    // ---- Reading the board ----

    // The cards of `columns()` in order; lists of other ids are left out.
    QList<Card> allCards() const;
    // Through the card index only; nothing when the index or the column's
    // list no longer knows the card.
    std::optional<CardLocation> findCard(const QString& cardId) const;
    std::optional<FileEntry> granolaSourceFile(const QString& cardId) const;

    // ---- Toasts ----

    // Shows the toast at once, replacing any other, for its time (ToastSlot).
    void showToast(const QString& message, ToastMessage::ToastType type);

    // ---- Start-up ----

    // Turns the database into live state, then starts the observation and
    // the file watcher and tidies unused tags and stale shares. Runs in one
    // piece; never throws. A failed read ends it with an error toast.
    QCoro::Task<void> loadBoard();
    // Once the first load (begun or not) has ended: whether it put the board and
    // the folders' indexer in place; false after an error toast with its reason.
    QCoro::Task<bool> untilLoaded();
    // The `claude` tool (looked for off the GUI thread: the search may run
    // `which` for seconds) and the Granola token; publishes only what
    // changed. A refresh that ends after a newer one publishes nothing.
    QCoro::Task<void> refreshIntegrations();
    void loadFileShares();
    // Indexes every registered folder (the caller waits), then watches each.
    void indexRegisteredFolders();
    // The same, indexing off the GUI thread; each folder is watched once its
    // first indexing has ended. Never throws.
    QCoro::Task<void> indexRegisteredFoldersInBackground();
    // The local MCP server's start (its keeper retries), and the quit's refusals.
    void startMCPServer();
    void stopTakingAgentCalls();

    // ---- Observation and reload ----

    // Starts the two observations once (the load calls it).
    void startObservingDatabase();
    // Restarts the 50 ms wait before the next reload, which starts no later
    // than 250 ms after the first request it answers; a reload that has begun
    // reading is not stopped.
    void scheduleReload();
    // Reads a snapshot off the GUI thread and applies it; a snapshot older
    // than one already applied is dropped.
    QCoro::Task<void> reload();
    // True while a reload's snapshot is being published, so views can
    // animate those changes (0.15 s ease-in-out, none under reduce motion).
    bool isApplyingReload() const { return m_applyingReload; }

    // ---- Session and sync queue ----

    // Binds the store to the account session once: a change of
    // `syncEnabled` stops the sync engine's tasks, a change of
    // `cloudAccessEnabled` queues every card and column again.
    void observeSession(UserSession& session);

    // The sync rows of card and column changes made through the store,
    // queued after the board write while the engine exists and its session
    // has `syncEnabled` on. `operation` is "insert" or "update"; the payload
    // is the record as written. A failed insert is only printed.
    void enqueueCardSync(const QString& operation, const Card& card);
    void enqueueColumnSync(const QString& operation, const Column& column);
    // A "delete" row of "cards" or "columns", without payload.
    void enqueueSyncDeletion(const QString& table, const QString& rowId);
    // One "update" row per card, through the engine resolved by the caller.
    static void enqueueCardUpdates(const QList<Card>& cards, SyncEngineRef* engine);

    // ---- Cards: creation, editing, completion, deletion ----

    // An edit of one card, applied in place.
    using CardEdit = std::function<void(Card&)>;

    // The first column of type identified, or none.
    std::optional<Column> inboxColumn() const;
    // Whether the first column with this id is of type identified.
    bool isInboxColumn(const QString& columnId) const;
    // The number of cards the store holds for the Inbox; 0 without one.
    qsizetype inboxCardCount() const;

    // The composer's entry: a new task card at the end of the column.
    void addCard(const QString& title, const QString& columnId, CardSource source);
    // Stores the card, records its "created" event, queues its sync row and
    // appends it to its column. Only cards from Granola enter the Inbox; a
    // card that repeats one on the board is not stored (a repeat of an Inbox
    // card refreshes that card). True only when a new card was stored.
    bool addCard(const Card& card);
    // The card on the board that `incoming` repeats: the same id, or for a
    // card from Granola the same title and meeting. None otherwise.
    std::optional<Card> existingCard(const Card& incoming) const;
    // Applies the edit to the card as the database holds it, so fields an
    // agent changed meanwhile stay, stores it and shows it at once. An edit
    // never moves a card. Unknown ids do nothing; a card whose row another
    // writer deleted is taken off by a reload; a failed write is an error
    // toast and changes nothing.
    void updateCard(const QString& id, const CardEdit& edit);
    // Sets the card's done flag to the opposite of what the board shows and
    // records "completed" or "reopened" once that is stored.
    void toggleDone(const QString& id);
    // Deletes the card and its unsent sync rows in one write, then takes it
    // off the board and renumbers its column.
    void deleteCard(const QString& id);
    // ---- End of cards ----

    // ---- Card moves, acceptance and selection ----

    static constexpr int titleFocusDelayMs = 250;

    // Shows the move at once; the database write follows in a later turn of
    // the event loop, after the writes of earlier moves. The write changes
    // only column, positions and the done flag. A failed write puts both
    // columns back (unless they changed since), shows "Couldn't move card: …"
    // and reloads the board. Moves into the Inbox and unknown cards do
    // nothing. `index` past the end appends.
    void moveCard(const QString& id, const QString& columnId, qsizetype index, bool recordEvent);
    // Runs the move writes still waiting, in order, before returning. Every
    // other write of the store does this first.
    void finishPendingMoves();
    // Takes an Inbox card into the first standard column as a manual card
    // with a celebration there, records "accepted", and 0.25 s later selects
    // it and asks the inspector to focus its title.
    void acceptCard(const QString& id);

    // Selects the card, or clears the selection when it is the selected one.
    void selectCard(const QString& id);
    // The card above or below the selected one in its column.
    void selectPreviousCard();
    void selectNextCard();
    // The card at the same index (or the last one) of the next or previous
    // column in `columns()`; nothing when that column has no cards.
    void selectCardInAdjacentColumn(bool right);

    // Whether the desktop asks to reduce motion (by default the user's
    // "reduceMotion" setting); the application hands in the full answer.
    void setReduceMotionSource(std::function<bool()> source);
    // True while an acceptance or a column reorder is being published with
    // motion, so views animate it with a spring (response 0.25 s, damping
    // fraction 0.88).
    bool isApplyingSpringChange() const { return m_applyingSpringChange; }
    // ---- End of moves ----

    // ---- Columns ----

    // Opens the new-card composer on the first standard column, or shows
    // "Add a column first".
    void openComposer();
    // The standard column with the smallest position (the earlier in
    // `columns()` among equals).
    std::optional<Column> firstStandardColumn() const;
    // Appends a standard column after every other one.
    void addColumn(const QString& title);
    void renameColumn(const QString& id, const QString& title);
    // Moves every card the column holds in the database to the end of the
    // Inbox and deletes the column, in one write. The Inbox and Done are
    // never deleted; without an Inbox only an empty column is.
    void deleteColumn(const QString& id);
    // Whether the column can move one place that way: never the Inbox or
    // Done, never in front of a leading Inbox or behind a closing Done.
    bool canMoveColumn(const QString& id, int offset) const;
    void moveColumn(const QString& id, int offset);
    // Moves the column of the selected card, when it can move.
    void moveSelectedCardColumn(int offset);
    // ---- End of columns ----

    // ---- Tags and priority ----

    // The error of the tag operations (BoardStoreTagError.h).
    class TagError;

    // Every tag, by lower-cased name. Throws database errors.
    QList<Tag> allTags() const;
    // The tag with this name in any letter case, else a new one with this
    // colour. Throws TagError (emptyName) and database errors.
    Tag findOrCreateTag(const QString& name, const QString& color);
    // Renames (and recolours, with a colour) the tag. Throws TagError
    // (emptyName, or nameConflict with the other tag of that name, then
    // nothing is written) and database errors. The reload shows the change.
    void renameTag(const QString& id, const QString& name,
                   const std::optional<QString>& color = std::nullopt);
    // Moves the source tag's cards and files to the target tag and deletes
    // the source. A card or file that has both keeps the target's place.
    void mergeTags(const QString& sourceId, const QString& targetId);
    void deleteTag(const QString& id);
    // Takes the tag off the card, or puts it on last.
    void toggleTag(const QString& cardId, const QString& tagId);
    void setPriority(const QString& cardId, std::optional<Priority> priority);
    // Puts the tag on the card first (an existing link stays). Throws
    // database errors; changes nothing on the board. For the first-time seed.
    void addTag(const QString& cardId, const QString& tagId);
    // Brings one card of the board in line with the database: gone, moved or
    // changed. The column is not re-sorted.
    void refreshCardTags(const QString& cardId);
    // The same for several cards: one read, one announcement.
    void refreshCardTags(const QStringList& cardIds);
    // ---- End of tags ----

    // ---- Folders, new files and file links; first-time seed ----

    // The texts of the folder chooser that the add-folder command shows
    // before it calls addFolder.
    static constexpr const char* addFolderChooserMessage = "Choose a folder to index for markdown files";
    static constexpr const char* addFolderChooserPrompt = "Add Folder";
    // Registers the chosen folder (one registered already stays once),
    // indexes and watches it, and brings the files screen forward. An empty
    // path is a cancelled chooser: nothing changes.
    void addFolder(const QString& path);
    // The add-folder index: indexes the folder off the GUI thread and drops
    // any error; its rows reach the board through the observation. Returns
    // true when the indexing ran through, false when it threw or there was
    // no watcher to run it. The files screen's add-folder control uses it too.
    QCoro::Task<bool> indexAddedFolder(QString path);

    // "Untitled.md", else the first "Untitled N.md" (N = 2, 3, …) not in
    // `usedNames`; compared exactly.
    static QString untitledFileName(const QSet<QString>& usedNames);
    // Creates "# Untitled N" at the top of the first registered folder under
    // the first untitled name that neither the index nor the folder holds
    // (an existing file is never replaced), indexes the folder and asks the
    // files screen to open exactly that file, once a load under way is done.
    // Failures are error toasts. The index runs on the folder's queue; the
    // calling thread does not wait.
    QCoro::Task<void> createFile();
    // Links the file to the card and records a "file_linked" event with
    // `fileName`. Throws the link's error (then no event is written); the
    // board catches up through the reload.
    void linkFile(const QString& fileId, const QString& cardId, const QString& fileName);

    using FirstTimeSeed = vantle::FirstTimeSeed;
    // The three getting-started cards, in the order they are seeded.
    static const QList<FirstTimeSeed>& firstTimeSeeds();
    static constexpr const char* firstTimeCardsSeededKey = "firstTimeCardsSeeded";
    static constexpr const char* onboardingCompletedKey = "onboardingCompleted";
    // Once per installation, right after the load: the getting-started cards
    // with their tags, files in the first notes folder and links, unless the
    // first run was completed or seed cards exist. Never throws; failures
    // are printed and end only their own card.
    void seedFirstTimeCards(const std::optional<QString>& userId, class Defaults& defaults);
    // ---- End of folders and seed ----

    // ---- Meeting scan and Granola clearing ----

    // Days of meetings one scan looks back on.
    static constexpr int granolaScanDays = 3;
    // Runs one meeting scan: suggested cards of recent meetings become Inbox
    // cards linked to their transcript files, and the outcome is shown as one
    // toast. Does nothing while a scan runs or when Granola is not connected.
    // Never throws.
    QCoro::Task<void> scanGranola();
    // Disconnects Granola: removes the stored token and the scan bookkeeping
    // and deletes every card that came from Granola, then reloads the board.
    // A scan still waiting for its answer ends here: what it brings later is
    // dropped. Transcript files and their index entries stay.
    void clearGranolaTasks();
    // ---- End of meetings ----

signals:
    void columnsChanged();
    void cardsByColumnChanged();
    // A card deleted here (deleteCard), before the board lets it go; one an
    // agent deletes leaves with a reload instead.
    void cardDeleted(const QString& id);
    void linkedFilesByCardChanged();
    void linkedCardsByFileChanged();
    void granolaSourceFileByCardChanged();
    void selectedCardActivityCacheChanged();
    void toastChanged();
    void confirmRequestChanged();
    void claudeAvailableChanged();
    void granolaConnectedChanged();
    void claudePathChanged();
    void isScanningGranolaChanged();
    void pendingFileToOpenChanged();
    void selectedCardIdChanged();
    void pendingTitleFocusCardIdChanged();
    void acceptCelebrationChanged();
    void fileDataVersionChanged();
    void hasAnyFilesChanged();
    void pendingSectionChanged();
    void pendingComposerColumnIdChanged();
    void pendingFileSearchFocusChanged();
    void fileSharesChanged();
    void activeSectionChanged();
    void pendingFileCommandChanged();
    void overdueCountChanged();
    void loadSettled();
    // After each applied reload snapshot.
    void reloadApplied();
    // The New File command made this file and asked for it to open.
    void fileCreated(const QString& fileId);

private:
    // -- Private helpers of the card, move, column and tag operations --
    // Stores the edit (see updateCard) and publishes it; false when the card
    // is not on the board or the write failed (then after its toast).
    bool storeCardEdit(const QString& id, const CardEdit& edit);
    // Replaces the column's list and announces it.
    void publishCards(const QString& columnId, QList<Card> cards);
    // A failed move: the two lists back as before it when nothing changed
    // them since, its toast and a reload.
    struct MoveUndo {
        QString cardId;
        QString sourceId;
        QString targetId;
        QList<Card> sourceBefore;
        QList<Card> targetBefore;
        QList<Card> sourceAfter;
        QList<Card> targetAfter;
    };
    void undoFailedMove(const MoveUndo& undo, const QString& description);
    // Reorders with `destination` an insertion point in position order,
    // counted before the column is taken out; the Inbox and Done stay put.
    void reorderColumns(const QString& id, qsizetype destination);
    // The error toast "<prefix><description>".
    void showErrorToast(const QString& prefix, const std::exception& error);
    bool reducesMotion() const;

    std::shared_ptr<class CardMoveChain> m_moveChain;
    std::function<bool()> m_reduceMotionSource;
    bool m_applyingSpringChange = false;
    // -- End of private helpers of the card, move, column and tag operations --
    // -- Private helpers of folders, seed and meetings --
    // Watches a registered folder; each settled change re-indexes it.
    void watchFolderForChanges(const QString& path);
    // One getting-started card; a failed step ends only this card.
    void seedOne(const FirstTimeSeed& seed, const QString& cardId, const QString& columnId,
                 const QString& notesFolder, double now);
    void markGranolaDisconnected();
    // -- End of private helpers of folders, seed and meetings --
    // Puts the card as the database now holds it (none: gone) into the
    // board without announcing it; tells whether the board changed.
    bool placeFreshCard(const QString& cardId, const std::optional<Card>& fresh);
    // Publishes what the load read; the toast it showed when the columns or cards failed.
    std::optional<QString> applyLoadedBoard(BoardLoadRead&& read);
    // The toast text of a board that cannot be opened or read: the corrupt
    // database notice naming the file, else "Failed to load board: …".
    static QString loadFailureMessage(const std::exception& error);
    void ensureInboxColumn();
    void rebuildCardColumnIndex();
    void recomputeOverdue();
    QCoro::Task<void> reindexFolder(QString path);
    // Without `cardColumnIndex`, the cards' places are those of the board
    // shown, and so is its index.
    void applySnapshot(ReloadSnapshot snapshot, std::optional<QHash<QString, QString>> cardColumnIndex,
                       const std::optional<QString>& selectedAtStart);
    void refreshSelectedCardActivity();
    // Reads `cardId`'s history off the GUI thread and shows it, unless the
    // selection or a reload's history overtook this read (`read`).
    QCoro::Task<void> readSelectedCardActivity(QString cardId, quint64 read);
    static void queueSyncRow(SyncEngineRef* engine, const QString& table, const QString& rowId,
                             const QString& operation, const std::function<QString()>& encode);

    BoardStoreServices m_services;

    // Published
    QList<Column> m_columns;
    CardsByColumn m_cardsByColumn;
    QHash<QString, QList<FileEntry>> m_linkedFilesByCard;
    CardsByColumn m_linkedCardsByFile;
    QHash<QString, FileEntry> m_granolaSourceFileByCard;
    QHash<QString, QList<CardEvent>> m_selectedCardActivityCache;
    // Raised by each selection's read of the history and by each reload that
    // brings the selected card's history: an older read is not shown.
    quint64 m_activityReads = 0;
    ToastSlot m_toasts;
    std::optional<ConfirmRequest> m_confirmRequest;
    bool m_claudeAvailable = true; // until the first refresh, as if present
    bool m_granolaConnected = false;
    std::optional<QString> m_claudePath;
    bool m_isScanningGranola = false;
    // Raised by every clearing: a scan started under an older value has no
    // effect on the board any more.
    quint64 m_granolaEpoch = 0;
    // Lives as long as the running scan may send; its destruction aborts it.
    QPointer<QObject> m_granolaScanScope;
    std::optional<QString> m_pendingFileToOpen;
    std::optional<QString> m_selectedCardId;
    std::optional<QString> m_pendingTitleFocusCardId;
    std::optional<AcceptCelebration> m_acceptCelebration;
    qint64 m_acceptCelebrationTick = 0;
    quint64 m_fileDataVersion = 0;
    bool m_hasAnyFiles = false;
    std::optional<AppSection> m_pendingSection;
    std::optional<QString> m_pendingComposerColumnId;
    quint64 m_pendingFileSearchFocus = 0;
    QHash<FileSharePath, FileShare> m_fileShares;
    AppSection m_activeSection = AppSection::board;
    std::optional<FileCommand> m_pendingFileCommand;
    quint64 m_fileCommandToken = 0;
    qint64 m_overdueCount = 0;

    // Owned objects and plain state
    std::unique_ptr<FolderManager> m_folderManager;
    std::unique_ptr<FavoritesManager> m_favorites;
    std::shared_ptr<DatabaseManager> m_db;
    std::shared_ptr<APIClient> m_apiClient;
    std::unique_ptr<AnonymousShareService> m_anonymousShareService;
    // Why the on-disk database could not be opened, told by the load.
    std::optional<QString> m_openFailureNotice;
    std::unique_ptr<MCPServerKeeper> m_localServer;
    QPointer<SyncEngineRef> m_syncEngine;
    std::optional<db::Observation> m_dbObserver;
    std::optional<db::Observation> m_fileObserver;
    QTimer m_reloadTimer;
    QTimer m_reloadDeadline; // runs from the first request a reload has not answered
    quint64 m_reloadsStarted = 0;
    quint64 m_integrationRefreshes = 0;
    quint64 m_newestAppliedReload = 0;
    bool m_applyingReload = false;
    // Changes of the cards or columns made here rather than by a reload; a
    // snapshot read while one happened may predate it and is not applied.
    quint64 m_localBoardChanges = 0;
    std::shared_ptr<FolderIndexing> m_fileWatcher;
    struct { bool ended = false; QString failureToast; } m_firstLoad;
    bool m_sessionBound = false;
    bool m_seenSyncEnabled = false;
    bool m_seenCloudAccessEnabled = false;
    QHash<QString, QString> m_cardColumnIndex; // card id -> column id
    OverdueCounter m_overdue;
};

} // namespace vantle
