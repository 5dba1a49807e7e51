#include "account/SyncEngine.h"
#include "support/TaskProbe.h"
#include "FakeKeychain.h"
#include "account/SyncPayloadCoder.h"
#include "account/SyncSnapshot.h"
#include "account/UserSession.h"
#include "db/SqlError.h"
#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

using namespace vantle;

namespace {
// The engine on an in-memory board database (its four default columns) and
// a session on a fake keychain, with a clock that ticks one second per read.
class SyncEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSourceForTesting([this] { return now++; });
    }
    void TearDown() override { Clock::setSourceForTesting({}); }

    QList<SyncEventRecord> queue() const {
        return db->dbQueue().read([](db::Connection& conn) {
            QList<SyncEventRecord> rows;
            for (const db::Row& row : conn.query(QStringLiteral("SELECT * FROM sync_queue ORDER BY rowid")))
                rows.append(syncEventRecordFromRow(row));
            return rows;
        });
    }
    static QList<QJsonObject> asJson(const QList<SyncEventRecord>& rows) {
        QList<QJsonObject> objects;
        for (const SyncEventRecord& row : rows)
            objects.append(row.toJson());
        return objects;
    }
    // The queue's unsent rows of `table`, by row id.
    QMap<QString, SyncEventRecord> unsent(const QString& table) const {
        QMap<QString, SyncEventRecord> rows;
        for (const SyncEventRecord& row : queue()) {
            if (row.tableName == table && !row.syncedAt) {
                EXPECT_FALSE(rows.contains(row.rowId)) << row.rowId.toStdString() << " queued twice";
                rows.insert(row.rowId, row);
            }
        }
        return rows;
    }
    Card addCard(const QString& id, qint64 position) {
        Card card;
        card.id = id;
        card.columnId = db->fetchColumns().at(1).id;
        card.title = QStringLiteral("Card ") + id;
        card.position = position;
        card.createdAt = 100;
        db->insertCard(card);
        return card;
    }
    void putRow(const QString& table, const QString& rowId, const QString& operation,
                std::optional<double> syncedAt) {
        db->insertSyncEvent(SyncEventRecord{QStringLiteral("old-%1").arg(++putRows), table, rowId, operation,
                                            QStringLiteral("{}"), false, 1, 1, syncedAt, 0, std::nullopt});
    }
    // Makes SQLite refuse every insert into the queue that `condition` holds for.
    void refuseQueueInserts(const QString& condition) {
        db->dbQueue().write([&](db::Connection& conn) {
            conn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue WHEN %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'queue refused'); END")
                             .arg(condition));
        });
    }

    double now = 5000;
    int putRows = 0;
    test::FakeKeychain keychain;
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
    UserSession session{KeychainStore(keychain, QStringLiteral("vantle")), defaults};
    std::shared_ptr<DatabaseManager> db = std::make_shared<DatabaseManager>(true);
    SyncEngine engine{db, SyncHTTPClient{QStringLiteral("http://127.0.0.1:9")}, session};
};
} // namespace

TEST_F(SyncEngineFixture, EnqueueWritesOneRowOnlyWhileSyncIsEnabled) {
    engine.enqueue("cards", "C1", "insert", QStringLiteral("{\"id\":\"C1\"}"));
    EXPECT_TRUE(queue().isEmpty());

    session.setSyncEnabled(true);
    now = 7000;
    engine.enqueue("cards", "C1", "insert", QStringLiteral("{\"id\":\"C1\"}"));
    engine.enqueue("columns", "K1", "delete", std::nullopt);
    session.setSyncEnabled(false);
    engine.enqueue("cards", "C2", "update", QStringLiteral("{}"));

    const QList<SyncEventRecord> rows = queue();
    ASSERT_EQ(rows.size(), 2);
    const QRegularExpression upperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(upperUuid.match(rows[0].id).hasMatch()) << rows[0].id.toStdString();
    EXPECT_NE(rows[0].id, rows[1].id);
    // Two clock reads, the timestamp first.
    EXPECT_EQ(rows[0].toJson(), (SyncEventRecord{rows[0].id, "cards", "C1", "insert", "{\"id\":\"C1\"}",
                                                 false, 7000, 7001, std::nullopt, 0, std::nullopt}
                                     .toJson()));
    EXPECT_EQ(rows[1].toJson(), (SyncEventRecord{rows[1].id, "columns", "K1", "delete", std::nullopt, false,
                                                 7002, 7003, std::nullopt, 0, std::nullopt}
                                     .toJson()));
}

TEST_F(SyncEngineFixture, FailedEnqueueIsOnlyPrinted) {
    session.setSyncEnabled(true);
    refuseQueueInserts(QStringLiteral("1"));

    testing::internal::CaptureStdout();
    engine.enqueue("cards", "C1", "insert", std::nullopt);
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_TRUE(printed.startsWith("[sync] enqueue failed: ")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("queue refused")) << printed.toStdString();
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(SyncEngineFixture, SnapshotReplacesUnsentRowsOfExistingCardsAndColumns) {
    const Card first = addCard("A", 0);
    const Card second = addCard("B", 1);
    const QList<Column> columns = db->fetchColumns();
    putRow("cards", "A", "insert", std::nullopt);             // replaced
    putRow("cards", "A", "update", 42);                       // sent: stays
    putRow("cards", "GONE", "delete", std::nullopt);          // no such card: stays
    putRow("columns", columns[0].id, "update", std::nullopt); // replaced
    ASSERT_FALSE(session.syncEnabled());                      // the snapshot does not ask

    now = 9000;
    test::await(engine.enqueueSnapshot());

    const QMap<QString, SyncEventRecord> cards = unsent("cards");
    const QMap<QString, SyncEventRecord> cols = unsent("columns");
    EXPECT_EQ(cards.keys(), QStringList({"A", "B", "GONE"}));
    EXPECT_EQ(cards["GONE"].operation, "delete");
    EXPECT_EQ(cols.size(), columns.size());
    QList<SyncEventRecord> fresh{cards["A"], cards["B"]};
    for (const Column& column : columns)
        fresh.append(cols.value(column.id));
    for (const SyncEventRecord& row : fresh) {
        SCOPED_TRACE(row.rowId.toStdString());
        EXPECT_EQ(row.operation, "update");
        EXPECT_FALSE(row.encrypted);
        EXPECT_EQ(row.attemptCount, 0);
        EXPECT_EQ(row.lastError, std::nullopt);
        // One clock read stamps the whole snapshot.
        EXPECT_EQ(row.timestamp, 9000);
        EXPECT_EQ(row.createdAt, 9000);
        ASSERT_TRUE(row.payload);
        EXPECT_EQ(QJsonDocument::fromJson(row.payload->toUtf8()).object().value("id").toString(), row.rowId);
    }
    // The payloads are the coder's, stamped at encoding time.
    const QJsonObject payloadA = QJsonDocument::fromJson(cards["A"].payload->toUtf8()).object();
    QJsonObject expectedA =
        QJsonDocument::fromJson(
            SyncPayloadCoder::encodeCardPayload(first, payloadA.value("updated_at").toDouble()).toUtf8())
            .object();
    EXPECT_EQ(payloadA, expectedA);
    EXPECT_EQ(QJsonDocument::fromJson(cards["B"].payload->toUtf8()).object().value("title").toString(),
              second.title);
    // The sent row is untouched.
    EXPECT_EQ(queue().size(), 2 + 1 + 1 + columns.size());

    // A second snapshot leaves only its own unsent rows.
    now = 9500;
    test::await(engine.enqueueSnapshot());
    const QMap<QString, SyncEventRecord> again = unsent("cards");
    EXPECT_EQ(again.keys(), QStringList({"A", "B", "GONE"}));
    EXPECT_EQ(again["A"].timestamp, 9500);
    EXPECT_NE(again["A"].id, cards["A"].id);
    EXPECT_EQ(queue().size(), 2 + 1 + 1 + columns.size());
}

TEST_F(SyncEngineFixture, SnapshotOfAnEmptyBoardChangesNothing) {
    for (const Column& column : db->fetchColumns())
        db->deleteColumn(column.id);
    putRow("cards", "GONE", "delete", std::nullopt);
    const QList<QJsonObject> before = asJson(queue());

    test::await(engine.enqueueSnapshot());

    EXPECT_EQ(asJson(queue()), before);
}

// A snapshot that fails part-way stops there and throws; the batches written
// before stay, the failing one is undone whole, and every card keeps either
// its old unsent rows or its one new row, never neither.
TEST_F(SyncEngineFixture, SnapshotThatFailsPartWayLeavesEachCardItsOldRowsOrItsNewOne) {
    const QString columnId = db->fetchColumns().at(1).id;
    const int batch = int(SyncSnapshot::kBatchSize);
    const int count = 2 * batch + 50;
    const int failing = batch + batch / 2; // in the second batch
    db->dbQueue().write([&](db::Connection&) {
        for (int i = 0; i < count; ++i) {
            Card card;
            card.id = QStringLiteral("card-%1").arg(i, 4, 10, QLatin1Char('0'));
            card.columnId = columnId;
            card.title = card.id;
            card.position = i;
            db->insertCard(card);
            putRow("cards", card.id, "insert", std::nullopt);
        }
    });
    putRow("cards", "card-0000", "update", 42); // sent: stays whatever happens
    refuseQueueInserts(QStringLiteral("NEW.rowId = 'card-%1' AND NEW.operation = 'update'").arg(failing, 4, 10, QLatin1Char('0')));

    try {
        test::await(engine.enqueueSnapshot());
        ADD_FAILURE() << "the snapshot succeeded";
    } catch (const db::SqlError& error) {
        EXPECT_TRUE(error.message().contains("queue refused")) << error.what();
    }

    const QMap<QString, SyncEventRecord> rows = unsent("cards");
    ASSERT_EQ(rows.size(), count) << "a card lost its unsent rows";
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("card-%1").arg(i, 4, 10, QLatin1Char('0'));
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(rows[id].operation, i < batch ? "update" : "insert");
    }
    EXPECT_TRUE(unsent("columns").isEmpty()) << "the columns come after the cards";
    EXPECT_EQ(queue().size(), count + 1);
}

// Snapshots asked for one after the other run one after the other, never
// side by side: the second one's rows are the ones left, for every card.
TEST_F(SyncEngineFixture, ASecondSnapshotWaitsForTheFirstAndItsRowsStay) {
    const QString columnId = db->fetchColumns().at(1).id;
    const int count = 10 * int(SyncSnapshot::kBatchSize);
    db->dbQueue().write([&](db::Connection&) {
        for (int i = 0; i < count; ++i) {
            Card card;
            card.id = QStringLiteral("card-%1").arg(i);
            card.columnId = columnId;
            card.title = card.id;
            card.position = i;
            db->insertCard(card);
        }
    });
    // Which worker thread held the lock, hold by hold (the probe runs with
    // the lock held, so the lock guards the list).
    std::vector<QThread*> holders;
    db->dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration) {
        if (QThread::currentThread() != qApp->thread())
            holders.push_back(QThread::currentThread());
    });
    now = 7000;
    QCoro::Task<void> first = engine.enqueueSnapshot();
    now = 8000;
    QCoro::Task<void> second = engine.enqueueSnapshot();
    test::await(std::move(first));
    test::await(std::move(second));
    db->dbQueue().setLockHoldProbe({});
    // Two snapshots side by side would take turns at the lock.
    int turns = 0;
    for (size_t i = 1; i < holders.size(); ++i)
        turns += holders[i] != holders[i - 1] ? 1 : 0;
    EXPECT_LE(turns, 1) << "the two snapshots ran side by side";

    const QMap<QString, SyncEventRecord> rows = unsent("cards");
    ASSERT_EQ(rows.size(), count);
    const double secondStamp = rows.first().timestamp;
    EXPECT_GE(secondStamp, 8000);
    for (const SyncEventRecord& row : rows)
        ASSERT_EQ(row.timestamp, secondStamp) << row.rowId.toStdString() << " kept the first snapshot's row";
}

// The engine going while its snapshot runs ends the snapshot between two
// batches; what was written stays whole.
TEST_F(SyncEngineFixture, AnEngineThatGoesEndsItsSnapshotBetweenBatches) {
    const QString columnId = db->fetchColumns().at(1).id;
    const int count = 20 * int(SyncSnapshot::kBatchSize);
    db->dbQueue().write([&](db::Connection&) {
        for (int i = 0; i < count; ++i) {
            Card card;
            card.id = QStringLiteral("card-%1").arg(i);
            card.columnId = columnId;
            card.title = card.id;
            card.position = i;
            db->insertCard(card);
        }
    });
    auto own = std::make_unique<SyncEngine>(db, SyncHTTPClient{QString()}, session);
    // The first batch's write holds the queue until the engine has gone.
    std::atomic_bool firstBatch{false};
    db->dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration) {
        if (QThread::currentThread() != qApp->thread())
            firstBatch = true;
    });
    auto snapshot = std::make_unique<QCoro::Task<void>>(own->enqueueSnapshot());
    ASSERT_TRUE(test::waitUntil([&] { return firstBatch.load(); }));
    own.reset();
    db->dbQueue().setLockHoldProbe({});
    test::await(std::move(*snapshot));
    const qsizetype written = unsent("cards").size();
    EXPECT_LT(written, count) << "the snapshot ran to its end";
    EXPECT_EQ(written % SyncSnapshot::kBatchSize, 0) << "a batch was cut in two";
}

TEST_F(SyncEngineFixture, SnapshotOfABoardBeyondOneStatementsParameterLimit) {
    const QString columnId = db->fetchColumns().at(1).id;
    constexpr int count = 1100;
    db->dbQueue().write([&](db::Connection&) {
        for (int i = 0; i < count; ++i) {
            Card card;
            card.id = QStringLiteral("card-%1").arg(i);
            card.columnId = columnId;
            card.title = card.id;
            card.position = i;
            db->insertCard(card);
            putRow("cards", card.id, "insert", std::nullopt);
        }
    });

    test::await(engine.enqueueSnapshot());

    const QMap<QString, SyncEventRecord> rows = unsent("cards");
    ASSERT_EQ(rows.size(), count);
    for (const SyncEventRecord& row : rows)
        ASSERT_EQ(row.operation, "update") << row.rowId.toStdString();
}

TEST_F(SyncEngineFixture, StopAndTheStatusValuesLeaveTheEngineAsItWas) {
    QSignalSpy statusChanges(&engine, &SyncEngine::statusChanged);
    const auto expectInitialStatus = [&] {
        EXPECT_EQ(engine.lastSyncedAt(), std::nullopt);
        EXPECT_EQ(engine.lastSyncError(), std::nullopt);
        EXPECT_EQ(engine.pendingCount(), 0);
        EXPECT_EQ(engine.failedCount(), 0);
    };
    expectInitialStatus();

    // No task runs, so stop ends at once, without the event loop.
    QCoro::Task<void> stopping = engine.stop();
    EXPECT_TRUE(stopping.isReady());
    test::await(std::move(stopping));

    // Queued rows are not counted as pending: nothing sends them.
    session.setSyncEnabled(true);
    addCard("A", 0);
    engine.enqueue("cards", "A", "insert", std::nullopt);
    test::await(engine.enqueueSnapshot());
    test::await(engine.stop());
    expectInitialStatus();
    EXPECT_EQ(statusChanges.count(), 0);
    EXPECT_EQ(engine.session(), &session);
    EXPECT_EQ(&engine.db(), db.get());
    EXPECT_FALSE(queue().isEmpty());
}
