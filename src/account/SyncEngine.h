#pragma once

#include "SyncHTTPClient.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

namespace vantle {

class DatabaseManager;
class UserSession;

// The writer of the outgoing sync queue and the holder of the sync status.
// It appends one `sync_queue` row per local change while the session's
// `syncEnabled` is on and re-queues the whole board on request. Nothing in
// this version sends or drains the queue, so no push or pull task ever runs
// and the status keeps its initial values. One engine per process, on the
// GUI thread.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    SyncEngine(std::shared_ptr<DatabaseManager> db, SyncHTTPClient http, UserSession& session,
               QObject* parent = nullptr);
    ~SyncEngine() override;

    DatabaseManager& db() const { return *m_db; }
    const std::shared_ptr<DatabaseManager>& sharedDb() const { return m_db; }
    const SyncHTTPClient& http() const { return m_http; }
    // Null once the session is gone; the engine then queues nothing.
    UserSession* session() const { return m_session.data(); }

    // Published status (statusChanged): time of the last completed sync in
    // seconds since 1970, message of the last failure, rows waiting, rows
    // that failed to send.
    const std::optional<double>& lastSyncedAt() const { return m_lastSyncedAt; }
    const std::optional<QString>& lastSyncError() const { return m_lastSyncError; }
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 failedCount() const { return m_failedCount; }
    const QString& deviceId() const { return m_deviceId; }

    // Queues one row (new id, not encrypted, stamped now, unsent) while the
    // session has `syncEnabled` on; otherwise does nothing. A failed insert
    // is printed as "[sync] enqueue failed: …" and the row is lost; never
    // throws.
    void enqueue(const QString& table, const QString& rowId, const QString& operation,
                 const std::optional<QString>& payload);

    // Replaces the unsent rows of every existing card and column with one
    // "update" row each, all stamped with one time, whatever `syncEnabled`
    // says. Runs on a worker thread in short transactions (SyncSnapshot),
    // one snapshot after another; a failed batch throws, and every card and
    // column is left with its old unsent rows or its new one.
    QCoro::Task<void> enqueueSnapshot();

    // Cancels and awaits the push and pull tasks (push first) and forgets
    // the cached key. Never throws.
    QCoro::Task<void> stop();

signals:
    void statusChanged();

private:
    std::shared_ptr<DatabaseManager> m_db;
    SyncHTTPClient m_http;
    QPointer<UserSession> m_session;

    std::optional<double> m_lastSyncedAt;
    std::optional<QString> m_lastSyncError;
    qint64 m_pendingCount = 0;
    qint64 m_failedCount = 0;
    QString m_deviceId;

    // Background transfers watch `m_stop` and end when it is requested.
    std::stop_source m_stop;
    std::optional<QCoro::Task<void>> m_pushTask;
    std::optional<QCoro::Task<void>> m_pullTask;
    std::optional<QByteArray> m_cachedKey;
    bool m_justRefetchedToken = false;

    // The last snapshot started (finished or not), and the flag that ends
    // the remaining batches of a running one when the engine goes.
    std::optional<QFuture<void>> m_snapshotRunning;
    std::shared_ptr<std::atomic_bool> m_snapshotStop = std::make_shared<std::atomic_bool>(false);
};

} // namespace vantle
