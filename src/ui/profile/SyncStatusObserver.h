#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

class SyncEngine;

// The sync engine's status as the data and sync screen shows it: a mirror
// that the screen owns and binds to the store's engine each time it shows.
class SyncStatusObserver : public QObject {
    Q_OBJECT
public:
    explicit SyncStatusObserver(QObject* parent = nullptr) : QObject(parent) {}
    ~SyncStatusObserver() override { unbind(); }

    const std::optional<double>& lastSyncedAt() const { return m_lastSyncedAt; }
    const std::optional<QString>& lastSyncError() const { return m_lastSyncError; }
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 failedCount() const { return m_failedCount; }

    // Drops the earlier subscriptions; with an engine, copies its status now
    // and on every later change. Without one the values stay as they are.
    void bind(SyncEngine* engine);
    bool isBound() const { return !m_bag.isEmpty(); }
    // Takes one set of values from the engine.
    void mirror(std::optional<double> lastSyncedAt, std::optional<QString> lastSyncError, qint64 pendingCount,
                qint64 failedCount);

signals:
    void changed();

private:
    void unbind();
    void copyFrom(const SyncEngine& engine);

    std::optional<double> m_lastSyncedAt;
    std::optional<QString> m_lastSyncError;
    qint64 m_pendingCount = 0;
    qint64 m_failedCount = 0;
    QList<QMetaObject::Connection> m_bag;
};

} // namespace vantle
