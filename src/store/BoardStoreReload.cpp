// Observation of committed changes and the debounced reload.

#include "BoardStore.h"
#include "CardContent.h"

#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

namespace {
const QSet<QString> kBoardTables{
    QStringLiteral("cards"),      QStringLiteral("columns"),     QStringLiteral("file_index"),
    QStringLiteral("card_files"), QStringLiteral("file_tags"),   QStringLiteral("tags"),
    QStringLiteral("card_tags"),  QStringLiteral("card_events"), QStringLiteral("file_shares"),
};
const QSet<QString> kFileTables{QStringLiteral("file_index"), QStringLiteral("card_files"),
                                QStringLiteral("file_tags")};

// Swaps `value` into `field` when they differ, and tells whether they did;
// `value` keeps what is no longer shown.
template <typename T> bool replace(T& field, T& value) {
    if (field == value)
        return false;
    std::swap(field, value);
    return true;
}

// The view-only flags (a nudge, a new or a dismissing card) are never
// stored, so a card read again from the database comes back without them:
// it takes them from the card the board shows under the same id.
void keepViewFlags(const QHash<QString, QList<Card>>& shown, QHash<QString, QList<Card>>& read) {
    QHash<QString, const Card*> flagged;
    for (const QList<Card>& cards : shown) {
        for (const Card& card : cards) {
            if (card.isNudge || card.isNew || card.isDismissing)
                flagged.insert(card.id, &card);
        }
    }
    if (flagged.isEmpty())
        return;
    for (QList<Card>& cards : read) {
        for (Card& card : cards) {
            if (const auto it = flagged.constFind(card.id); it != flagged.constEnd()) {
                card.isNudge = (*it)->isNudge;
                card.isNew = (*it)->isNew;
                card.isDismissing = (*it)->isDismissing;
            }
        }
    }
}

// Run on the worker with the board shown when the read began: a card read
// again that did not change becomes a copy of the one shown, sharing its
// texts, so comparing it with the board shown on the GUI thread, here and in
// the views, takes a glance at each field instead of reading every text.
// Tells whether every card is where it was shown (same lists, same ids in
// the same order).
bool shareUnchangedCards(const QHash<QString, QList<Card>>& shown, QHash<QString, QList<Card>>& read) {
    bool samePlaces = shown.size() == read.size();
    for (auto column = read.begin(); column != read.end(); ++column) {
        const auto before = shown.constFind(column.key());
        if (before == shown.cend()) {
            samePlaces = false;
            continue;
        }
        const QList<Card>& was = *before;
        if (was.size() != column->size())
            samePlaces = false;
        QHash<QString, qsizetype> placeOf; // made once a card is found out of place
        QList<Card>& cards = *column;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            Card& card = cards[i];
            qsizetype at = i < was.size() && was.at(i).id == card.id ? i : -1;
            if (at < 0) {
                samePlaces = false;
                if (placeOf.isEmpty()) {
                    placeOf.reserve(was.size());
                    for (qsizetype j = 0; j < was.size(); ++j)
                        placeOf.insert(was.at(j).id, j);
                }
                at = placeOf.value(card.id, -1);
            }
            if (at >= 0 && sameContent(was.at(at), card))
                card = was.at(at);
        }
    }
    return samePlaces;
}

// A list whose cards did not change stays the one shown, shared, so views
// can tell an untouched column by its data alone.
bool replaceCards(QHash<QString, QList<Card>>& field, QHash<QString, QList<Card>>& value) {
    bool differs = field.size() != value.size();
    for (auto it = value.begin(); it != value.end(); ++it) {
        const auto shown = field.constFind(it.key());
        if (shown != field.cend() && sameContent(*shown, *it))
            *it = *shown;
        else
            differs = true;
    }
    if (!differs)
        return false;
    std::swap(field, value);
    return true;
}
} // namespace

void BoardStore::startObservingDatabase() {
    if (m_dbObserver)
        return;
    // Errors of an observation count as changes.
    m_dbObserver = m_db->dbQueue().observe(
        kBoardTables, this, [this](const QSet<QString>&, const QString&) { scheduleReload(); });
    if (!m_fileObserver) {
        m_fileObserver =
            m_db->dbQueue().observe(kFileTables, this, [this](const QSet<QString>&, const QString&) {
                ++m_fileDataVersion;
                emit fileDataVersionChanged();
            });
    }
}

void BoardStore::scheduleReload() {
    m_reloadTimer.start();
    if (!m_reloadDeadline.isActive())
        m_reloadDeadline.start();
}

QCoro::Task<void> BoardStore::reload() {
    const quint64 generation = ++m_reloadsStarted;
    const quint64 localChangesAtStart = m_localBoardChanges;
    const std::optional<QString> selected = m_selectedCardId;
    const QPointer<BoardStore> self(this);
    // This frame keeps the database alive until the read is over, so a store
    // released meanwhile leaves nothing dangling, and the database is never
    // released on the worker.
    const std::shared_ptr<DatabaseManager> db = m_db;
    const DatabaseManager* database = db.get();
    const auto readSnapshot = m_services.readSnapshot;
    // The board shown now, shared, not copied; the GUI thread's changes to it
    // meanwhile detach from this one.
    const CardsByColumn shown = m_cardsByColumn;
    const CardsByColumn shownLinks = m_linkedCardsByFile;
    // The result comes back through its own holder, not the future, so the
    // snapshot has one owner and nothing keeps a second reference to it.
    struct Read {
        std::optional<ReloadSnapshot> snapshot;
        bool samePlaces = false; // every card where `shown` has it
        QHash<QString, QString> cardColumnIndex; // made here, not on the GUI thread, when cards moved
    };
    const auto result = std::make_shared<Read>();
    // Named, not a temporary of the co_await expression: GCC 12 destroys such
    // temporaries twice.
    QFuture<void> reading = QtConcurrent::run(BackgroundPool::instance(), [database, selected, readSnapshot, result, shown, shownLinks] {
        try {
            result->snapshot = readSnapshot(*database, selected);
            if (result->snapshot) {
                result->samePlaces = shareUnchangedCards(shown, result->snapshot->cardsByColumn);
                if (!result->samePlaces)
                    result->cardColumnIndex = cardColumnIndexOf(result->snapshot->cardsByColumn);
                shareUnchangedCards(shownLinks, result->snapshot->linkedCardsByFile);
            }
        } catch (const std::exception&) {
            // No snapshot; the board stays as it is.
        }
    });
    co_await reading;
    std::optional<ReloadSnapshot> snapshot = std::move(result->snapshot);
    if (!self || !snapshot)
        co_return;
    // Reloads may overlap; a board older than the one shown never replaces it.
    if (generation < m_newestAppliedReload)
        co_return;
    // The board changed here while the snapshot was read: the snapshot may
    // not hold that change yet (a move is written a turn later) and would
    // show the old board for a moment. A fresh read follows instead.
    if (m_localBoardChanges != localChangesAtStart) {
        scheduleReload();
        co_return;
    }
    m_newestAppliedReload = generation;
    std::optional<QHash<QString, QString>> index;
    if (!result->samePlaces)
        index = std::move(result->cardColumnIndex);
    else if (!m_cardsByColumn.isSharedWith(shown)) // changed meanwhile (another reload): the index may not fit
        index = cardColumnIndexOf(snapshot->cardsByColumn);
    applySnapshot(std::move(*snapshot), std::move(index), selected);
}

void BoardStore::applySnapshot(ReloadSnapshot snapshot, std::optional<QHash<QString, QString>> cardColumnIndex,
                               const std::optional<QString>& selectedAtStart) {
    // Every field is in place before the first signal, so no view sees half
    // of a snapshot; only the fields that differ are announced.
    const bool columns = replace(m_columns, snapshot.columns);
    keepViewFlags(m_cardsByColumn, snapshot.cardsByColumn);
    const bool cards = replaceCards(m_cardsByColumn, snapshot.cardsByColumn);
    if (cards && cardColumnIndex)
        std::swap(m_cardColumnIndex, *cardColumnIndex);
    const bool linkedFiles = replace(m_linkedFilesByCard, snapshot.linkedFilesByCard);
    const bool linkedCards = replaceCards(m_linkedCardsByFile, snapshot.linkedCardsByFile);
    const bool sourceFiles = replace(m_granolaSourceFileByCard, snapshot.granolaSourceFileByCard);
    const bool hasFiles = replace(m_hasAnyFiles, snapshot.hasAnyFiles);
    const bool shares = replace(m_fileShares, snapshot.fileShares);
    // A selection made while reading keeps the history read for it; a
    // selection's own read that began before this one is not shown after it.
    if (m_selectedCardId == selectedAtStart && m_selectedCardId)
        ++m_activityReads;
    const bool activity = m_selectedCardId == selectedAtStart &&
                          replace(m_selectedCardActivityCache, snapshot.selectedCardActivity);

    m_applyingReload = true;
    if (columns)
        emit columnsChanged();
    if (cards)
        emit cardsByColumnChanged();
    if (linkedFiles)
        emit linkedFilesByCardChanged();
    if (linkedCards)
        emit linkedCardsByFileChanged();
    if (sourceFiles)
        emit granolaSourceFileByCardChanged();
    if (hasFiles)
        emit hasAnyFilesChanged();
    if (shares)
        emit fileSharesChanged();
    if (activity)
        emit selectedCardActivityCacheChanged();
    m_applyingReload = false;

    recomputeOverdue();
    emit reloadApplied();

    // Freeing a whole board costs about as much as building it: what is no
    // longer shown is released on a worker thread.
    (void)QtConcurrent::run(BackgroundPool::instance(), [leftovers = std::move(snapshot), oldIndex = std::move(cardColumnIndex)] {});
}

} // namespace vantle
