#pragma once

#include "SyncEngineRef.h"

#include "account/SyncEngine.h"
#include "account/UserSession.h"

namespace vantle {

// The account's sync engine as the store sees it. A child of the engine, so
// the store's weak reference clears when the engine goes.
class SyncEngineAdapter : public SyncEngineRef {
public:
    explicit SyncEngineAdapter(SyncEngine& engine) : SyncEngineRef(&engine), m_engine(engine) {}

    SyncEngine& engine() const { return m_engine; }

    bool syncEnabled() const override {
        const UserSession* session = m_engine.session();
        return session && session->syncEnabled();
    }
    DatabaseManager& database() override { return m_engine.db(); }
    void enqueue(const QString& table, const QString& rowId, const QString& operation,
                 const std::optional<QString>& payload) override {
        m_engine.enqueue(table, rowId, operation, payload);
    }
    QCoro::Task<void> enqueueSnapshot() override { return m_engine.enqueueSnapshot(); }
    QCoro::Task<void> stop() override { return m_engine.stop(); }

private:
    SyncEngine& m_engine;
};

} // namespace vantle
