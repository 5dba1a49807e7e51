#include "SyncEngine.h"

#include "SyncSnapshot.h"
#include "UserSession.h"

#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace vantle {

namespace {
SyncEventRecord queueRow(const QString& table, const QString& rowId, const QString& operation,
                         const std::optional<QString>& payload, double timestamp, double createdAt) {
    return SyncEventRecord{newUuidString(), table,     rowId,        operation, payload,     false,
                           timestamp,       createdAt, std::nullopt, 0,         std::nullopt};
}
} // namespace

SyncEngine::SyncEngine(std::shared_ptr<DatabaseManager> db, SyncHTTPClient http, UserSession& session,
                       QObject* parent)
    : QObject(parent), m_db(std::move(db)), m_http(std::move(http)), m_session(&session) {}

SyncEngine::~SyncEngine() {
    // A re-queue still running leaves its remaining batches undone.
    m_snapshotStop->store(true);
}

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
    const QPointer<SyncEngine> self(this);
    // One snapshot at a time, in the order asked: a later one starts when
    // the one before it has ended, so its rows are the ones that stay.
    while (self && m_snapshotRunning && !m_snapshotRunning->isFinished()) {
        QFuture<void> running = *m_snapshotRunning;
        co_await running;
    }
    if (!self)
        co_return;
    const std::shared_ptr<DatabaseManager> db = m_db;
    const std::shared_ptr<std::atomic_bool> stopped = m_snapshotStop;
    const double stamp = Clock::now();
    const auto failure = std::make_shared<std::exception_ptr>();
    // Off the GUI thread, in short batches: a big board's re-queue never
    // holds the window up, nor the database lock for long.
    QFuture<void> writing = QtConcurrent::run(BackgroundPool::instance(), [db, stopped, stamp, failure] {
        try {
            SyncSnapshot::write(*db, stamp, [&stopped] { return stopped->load(); });
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    m_snapshotRunning = writing;
    co_await writing;
    if (*failure)
        std::rethrow_exception(*failure);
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
