/*
 * Mirrors a sync engine's status and emits changed() each time a set of values is taken in, at
 * binding as well as later. The connections kept in m_bag are what makes the observer count as
 * bound.
 */
#include "SyncStatusObserver.h"

#include "account/SyncEngine.h"
#include "account/UserSession.h"

#include <QPointer>

namespace vantle {

void SyncStatusObserver::unbind() {
    for (const QMetaObject::Connection& connection : std::as_const(m_bag))
        disconnect(connection);
    m_bag.clear();
}

void SyncStatusObserver::bind(SyncEngine* engine) {
    // Binding twice to one engine would otherwise copy each change, and emit changed(), twice.
    unbind();
    if (!engine)
        return;
    copyFrom(*engine);
    QPointer<SyncEngine> guarded(engine);
    m_bag << connect(engine, &SyncEngine::statusChanged, this, [this, guarded] {
        if (guarded)
            copyFrom(*guarded);
    });
    // A gone engine leaves the last values in place.
    m_bag << connect(engine, &QObject::destroyed, this, [this] { unbind(); });
}

void SyncStatusObserver::copyFrom(const SyncEngine& engine) {
    mirror(engine.lastSyncedAt(), engine.lastSyncError(), engine.pendingCount(), engine.failedCount());
}

void SyncStatusObserver::mirror(std::optional<double> lastSyncedAt, std::optional<QString> lastSyncError,
                                qint64 pendingCount, qint64 failedCount) {
    m_lastSyncedAt = lastSyncedAt;
    m_lastSyncError = std::move(lastSyncError);
    m_pendingCount = pendingCount;
    m_failedCount = failedCount;
    emit changed();
}

} // namespace vantle
