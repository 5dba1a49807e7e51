/*
 * Builds the inputs for store tests and reads back their outcome. One fake stands in for the sync
 * engine and one for the folder indexer; both do no real work, and note each call in counters or
 * lists that a test compares afterwards. The free functions make cards and files, look up what the
 * store publishes, and read queued sync rows straight from the database. Helpers that find
 * something wrong record a test failure and return, so the calling test runs on.
 */
#pragma once

#include "store/BoardStore.h"
#include "store/StoreServices.h"

#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vantle::test {

// The sync engine as the store sees it: a switch for the session's
// syncEnabled and counters of the calls the session binding makes.
class FakeSyncEngine : public SyncEngineRef {
public:
    // Keeps only a reference, so the database must outlive this engine.
    explicit FakeSyncEngine(DatabaseManager& db) : m_db(db) {}

    bool enabled = true;
    int stopCalls = 0;
    int snapshotCalls = 0;

    bool syncEnabled() const override { return enabled; }
    DatabaseManager& database() override { return m_db; }
    // A call here fails the running test: the store is expected to write its sync rows to the
    // database, where syncRows reads them.
    void enqueue(const QString&, const QString&, const QString&, const std::optional<QString>&) override {
        ADD_FAILURE() << "the store queues its rows itself";
    }
    QCoro::Task<void> enqueueSnapshot() override {
        ++snapshotCalls;
        co_return;
    }
    QCoro::Task<void> stop() override {
        ++stopCalls;
        co_return;
    }

private:
    DatabaseManager& m_db;
};

// What the store asked of its folder indexer. Shared, since the store owns
// the indexer itself.
struct IndexingCalls {
    QStringList indexedSync;
    QStringList indexedAsync;
    QStringList watched;
    // Paths are compared as exact strings, and a failing folder is still listed as indexed because
    // the call is noted before the throw.
    QSet<QString> failing; // folders whose indexing throws
    QHash<QString, std::function<void()>> onChange;
};

class FakeFolderIndexing : public FolderIndexing {
public:
    explicit FakeFolderIndexing(std::shared_ptr<IndexingCalls> calls) : m_calls(std::move(calls)) {}

    void indexFolderSync(const QString& path) override {
        m_calls->indexedSync << path;
        if (m_calls->failing.contains(path))
            throw Error(QStringLiteral("The folder could not be read."));
    }
    QCoro::Task<void> indexFolderAsync(QString path) override {
        m_calls->indexedAsync << path;
        // Thrown inside a coroutine, the error is held in the task and reaches the caller when it
        // awaits the result, unlike the direct throw of indexFolderSync.
        if (m_calls->failing.contains(path))
            throw Error(QStringLiteral("The folder could not be read."));
        co_return;
    }
    void watchFolder(const QString& path, std::function<void()> onChange) override {
        m_calls->watched << path;
        // A test runs the stored callback to play a change in the folder. Watching the same path
        // again replaces the callback, while the watched list gains a second entry.
        m_calls->onChange.insert(path, std::move(onChange));
    }

private:
    std::shared_ptr<IndexingCalls> m_calls;
};

// Whether the store's published board shows the card.
inline bool holdsCard(const BoardStore& store, const QString& cardId) {
    for (const QList<Card>& cards : store.cardsByColumn()) {
        for (const Card& card : cards) {
            if (card.id == cardId)
                return true;
        }
    }
    return false;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper, and needs it to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the toast the store shows, if any.
inline std::optional<QString> toastText(const BoardStore& store) {
    return store.toast() ? std::optional(store.toast()->message) : std::nullopt;
}

inline Card makeCard(const QString& id, const QString& columnId, qint64 position = 0) {
    Card card;
    card.id = id;
    card.columnId = columnId;
    card.title = QStringLiteral("Card ") + id;
    card.position = position;
    card.source = CardSource::manual;
    card.cardType = CardType::task;
    // Later positions get later times: position 2 gives 1'700'000'002.
    card.createdAt = 1'700'000'000 + position;
    return card;
}

// The id of the first column with this title.
inline QString columnId(const QList<Column>& columns, const QString& title) {
    for (const Column& column : columns) {
        if (column.title == title)
            return column.id;
    }
    ADD_FAILURE() << "no column " << title.toStdString();
    return {};
}

inline QList<SyncEventRecord> syncRows(DatabaseManager& db) {
    return db.dbQueue().read([](db::Connection& conn) {
        QList<SyncEventRecord> rows;
        // Ordering by SQLite's own row number gives the order of insertion, which a plain SELECT
        // doesn't promise.
        for (const db::Row& row : conn.query(QStringLiteral("SELECT * FROM sync_queue ORDER BY _rowid_")))
            rows << syncEventRecordFromRow(row);
        return rows;
    });
}

// A row the store queued at `now`, every field checked.
inline void expectSyncRow(const SyncEventRecord& row, const QString& table, const QString& operation,
                          const QString& rowId, const std::optional<QString>& payload, double now) {
    // An uppercase UUID without braces, grouped 8-4-4-4-12; lowercase digits fail.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(row.id)
                    .hasMatch())
        << row.id.toStdString();
    EXPECT_EQ(row.tableName, table);
    EXPECT_EQ(row.operation, operation);
    EXPECT_EQ(row.rowId, rowId);
    EXPECT_EQ(row.payload, payload);
    EXPECT_FALSE(row.encrypted);
    // Compared exactly, so the caller must pass the very time the store used, not one read near
    // it.
    EXPECT_EQ(row.timestamp, now);
    EXPECT_EQ(row.createdAt, now);
    EXPECT_FALSE(row.syncedAt);
    EXPECT_EQ(row.attemptCount, 0);
    EXPECT_FALSE(row.lastError);
}

inline void execute(DatabaseManager& db, const QString& sql) {
    db.dbQueue().write([&](db::Connection& conn) { conn.execute(sql); });
}

} // namespace vantle::test
