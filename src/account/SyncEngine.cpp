#include "SyncEngine.h"

#include "SyncPayloadCoder.h"
#include "UserSession.h"

#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {
const QString kCardsTable = QStringLiteral("cards");
const QString kColumnsTable = QStringLiteral("columns");
const QString kUpdate = QStringLiteral("update");

SyncEventRecord queueRow(const QString& table, const QString& rowId, const QString& operation,
                         const std::optional<QString>& payload, double timestamp, double createdAt) {
    return SyncEventRecord{newUuidString(), table,     rowId,        operation, payload,     false,
                           timestamp,       createdAt, std::nullopt, 0,         std::nullopt};
}

template <typename Record> QStringList idsOf(const QList<Record>& records) {
    QStringList ids;
    ids.reserve(records.size());
    for (const Record& record : records)
        ids.append(record.id);
    return ids;
}
} // namespace

SyncEngine::SyncEngine(std::shared_ptr<DatabaseManager> db, SyncHTTPClient http, UserSession& session,
                       QObject* parent)
    : QObject(parent), m_db(std::move(db)), m_http(std::move(http)), m_session(&session) {}

SyncEngine::~SyncEngine() = default;

void SyncEngine::enqueue(const QString& table, const QString& rowId, const QString& operation,
                         const std::optional<QString>& payload) {
    if (!m_session || !m_session->syncEnabled())
        return;
    const double timestamp = Clock::now();
    const double createdAt = Clock::now();
    try {
        m_db->insertSyncEvent(queueRow(table, rowId, operation, payload, timestamp, createdAt));
    } catch (const std::exception& error) {
        Log::info(QStringLiteral("[sync] enqueue failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SyncEngine::enqueueSnapshot() {
    DatabaseManager& manager = *m_db;
    // One transaction, so that a failure part-way never leaves the board's
    // unsent rows deleted without their replacements.
    manager.dbQueue().write([&](db::Connection& conn) {
        const QList<Card> cards = manager.fetchAllCards();
        const QList<Column> columns = manager.fetchColumns();
        if (!cards.isEmpty())
            manager.deleteUnsyncedEvents(kCardsTable, idsOf(cards));
        if (!columns.isEmpty())
            manager.deleteUnsyncedEvents(kColumnsTable, idsOf(columns));
        const double now = Clock::now();
        for (const Card& card : cards) {
            const QString payload = SyncPayloadCoder::encodeCardPayload(card);
            insertSyncEventRecord(conn, queueRow(kCardsTable, card.id, kUpdate, payload, now, now));
        }
        for (const Column& column : columns) {
            const QString payload = SyncPayloadCoder::encodeColumnPayload(column);
            insertSyncEventRecord(conn, queueRow(kColumnsTable, column.id, kUpdate, payload, now, now));
        }
    });
    co_return;
}

QCoro::Task<void> SyncEngine::stop() {
    const QPointer<SyncEngine> self(this);
    std::optional<QCoro::Task<void>> push = std::exchange(m_pushTask, std::nullopt);
    std::optional<QCoro::Task<void>> pull = std::exchange(m_pullTask, std::nullopt);
    if (push || pull) {
        m_stop.request_stop();
        m_stop = std::stop_source();
    }
    // Push first, then pull; a task's own failure is not stop's.
    for (std::optional<QCoro::Task<void>>* task : {&push, &pull}) {
        if (!*task)
            continue;
        try {
            co_await **task;
        } catch (...) {
        }
    }
    if (self)
        self->m_cachedKey.reset();
}

} // namespace vantle
