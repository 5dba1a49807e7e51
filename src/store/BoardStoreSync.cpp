// The binding to the account session and the sync rows of the store's writes.

#include "BoardStore.h"
#include "ErrorText.h"

#include "account/SyncPayloadCoder.h"
#include "account/UserSession.h"
#include "model/DatabaseManager.h"
#include "model/SyncEventRecord.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {
const QString kCardsTable = QStringLiteral("cards");
const QString kColumnsTable = QStringLiteral("columns");

QCoro::Task<void> stopEngine(QPointer<SyncEngineRef> engine) {
    if (engine)
        co_await engine->stop();
}

QCoro::Task<void> requeueEverything(QPointer<SyncEngineRef> engine) {
    if (!engine)
        co_return;
    try {
        co_await engine->enqueueSnapshot();
    } catch (const std::exception&) {
        // The queue is filled again at the next change.
    }
}
} // namespace

void BoardStore::observeSession(UserSession& session) {
    if (m_sessionBound)
        return;
    m_sessionBound = true;
    // The session announces every assignment; only real changes after the
    // binding count. A change of user id has no effect on the store.
    m_seenSyncEnabled = session.syncEnabled();
    m_seenCloudAccessEnabled = session.cloudAccessEnabled();
    connect(&session, &UserSession::syncEnabledChanged, this, [this, &session] {
        if (session.syncEnabled() == m_seenSyncEnabled)
            return;
        m_seenSyncEnabled = session.syncEnabled();
        // Either way round, the engine's running tasks end.
        stopEngine(m_syncEngine);
    });
    connect(&session, &UserSession::cloudAccessEnabledChanged, this, [this, &session] {
        if (session.cloudAccessEnabled() == m_seenCloudAccessEnabled)
            return;
        m_seenCloudAccessEnabled = session.cloudAccessEnabled();
        requeueEverything(m_syncEngine);
    });
    if (session.syncEnabled())
        stopEngine(m_syncEngine);
}

void BoardStore::enqueueCardSync(const QString& operation, const Card& card) {
    queueSyncRow(m_syncEngine, kCardsTable, card.id, operation,
                 [&card] { return SyncPayloadCoder::encodeCardPayload(card); });
}

void BoardStore::enqueueColumnSync(const QString& operation, const Column& column) {
    queueSyncRow(m_syncEngine, kColumnsTable, column.id, operation,
                 [&column] { return SyncPayloadCoder::encodeColumnPayload(column); });
}

void BoardStore::enqueueSyncDeletion(const QString& table, const QString& rowId) {
    queueSyncRow(m_syncEngine, table, rowId, QStringLiteral("delete"), {});
}

void BoardStore::enqueueCardUpdates(const QList<Card>& cards, SyncEngineRef* engine) {
    for (const Card& card : cards) {
        queueSyncRow(engine, kCardsTable, card.id, QStringLiteral("update"),
                     [&card] { return SyncPayloadCoder::encodeCardPayload(card); });
    }
}

void BoardStore::queueSyncRow(SyncEngineRef* engine, const QString& table, const QString& rowId,
                              const QString& operation, const std::function<QString()>& encode) {
    if (!engine || !engine->syncEnabled())
        return;
    std::optional<QString> payload;
    if (encode) {
        try {
            payload = encode();
        } catch (const std::exception&) {
            // Queued without a payload.
        }
    }
    SyncEventRecord row;
    row.id = newUuidString();
    row.tableName = table;
    row.rowId = rowId;
    row.operation = operation;
    row.payload = payload;
    row.encrypted = false;
    // One reading of the clock: both times name the same moment.
    row.timestamp = row.createdAt = Clock::now();
    try {
        engine->database().insertSyncEvent(row);
    } catch (const std::exception& error) {
        Log::info(QStringLiteral("[sync] enqueue failed: ") + describe(error));
    }
}

} // namespace vantle
