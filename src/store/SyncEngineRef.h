#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

class DatabaseManager;

// What the board store uses of the sync engine. The application owns the
// engine; the store only keeps a weak reference to it.
class SyncEngineRef : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `syncEnabled` of the engine's session: every sync row waits on it.
    virtual bool syncEnabled() const = 0;
    // The engine's database manager (the store's own), which writes the rows.
    virtual DatabaseManager& database() = 0;

    // Queues one row while `syncEnabled()` is on; never throws.
    virtual void enqueue(const QString& table, const QString& rowId, const QString& operation,
                         const std::optional<QString>& payload) = 0;
    // Drops the unsent rows of every card and column and queues one update
    // row for each, whatever `syncEnabled()` says. Throws when a read fails.
    virtual QCoro::Task<void> enqueueSnapshot() = 0;
    // Ends the engine's push and pull tasks; never throws.
    virtual QCoro::Task<void> stop() = 0;
};

} // namespace vantle
