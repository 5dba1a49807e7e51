#pragma once

#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include "store/CardContent.h"

#include <QCoroTask>

namespace vantle::test {

// What a trigger that refuses a write makes SQLite report.
inline const QString kBlocked = QStringLiteral("SQLite error 1811: blocked");

// Card ids the operation tests use.
inline const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"),
                     D = QStringLiteral("D");

// A loaded store on a real database with the four default columns (Inbox,
// This Week, In Progress, Done) and a sync engine whose session has sync on.
class StoreOps : public ::testing::Test {
public:
    void SetUp() override {
        store = std::make_unique<BoardStore>(true, quietServices());
        QCoro::waitFor(store->loadBoard());
        engine = std::make_unique<FakeSyncEngine>(store->db());
        store->setSyncEngine(engine.get());
        store->setReduceMotionSource([this] { return reduceMotion; });
        inbox = columnId(store->columns(), QStringLiteral("Inbox"));
        thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
        inProgress = columnId(store->columns(), QStringLiteral("In Progress"));
        done = columnId(store->columns(), QStringLiteral("Done"));
    }

    DatabaseManager& db() { return store->db(); }

    // Stores cards with these ids at the end of the column, then reloads.
    QList<Card> addStored(const QString& column, const QStringList& ids) {
        QList<Card> cards;
        qint64 position = db().countCards(column);
        for (const QString& id : ids) {
            Card card = makeCard(id, column, position++);
            db().insertCard(card);
            cards << card;
        }
        reloadNow();
        return cards;
    }

    void reloadNow() { QCoro::waitFor(store->reload()); }

    // The ids the board shows in the column, and those the database holds.
    QStringList shownIds(const QString& column) const {
        QStringList ids;
        for (const Card& card : store->cardsByColumn().value(column))
            ids << card.id;
        return ids;
    }
    QStringList storedIds(const QString& column) {
        QStringList ids;
        for (const Card& card : db().fetchCards(column))
            ids << card.id;
        return ids;
    }

    Card storedCard(const QString& id) {
        const std::optional<Card> card = db().fetchCard(id);
        EXPECT_TRUE(card) << id.toStdString();
        return card.value_or(Card{});
    }

    // When the card's row was last written.
    double storedUpdatedAt(const QString& id) {
        return db().dbQueue().read([&](db::Connection& conn) {
            const auto row = conn.queryOne(QStringLiteral("SELECT updatedAt FROM cards WHERE id = ?"), {id});
            return row ? row->real(QStringLiteral("updatedAt")) : -1.0;
        });
    }

    std::optional<Card> shownCard(const QString& id) const {
        const auto location = store->findCard(id);
        if (!location)
            return std::nullopt;
        return location->card;
    }

    // A trigger that refuses `event` ("INSERT", "UPDATE", "DELETE") on the table.
    void refuse(const QString& event, const QString& table) {
        execute(db(),
                QStringLiteral(
                    "CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                    .arg(event, table));
    }
    void allow(const QString& event, const QString& table) {
        execute(db(), QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(event, table));
    }

    QString toastText() const { return store->toast() ? store->toast()->message : QString(); }

    QStringList eventKinds(const QString& cardId) {
        QStringList kinds;
        for (const CardEvent& event : db().fetchEvents(cardId))
            kinds << toString(event.kind);
        return kinds;
    }

    // The board shows exactly what the database holds: the columns, and in
    // each column the same cards in the same order with the same content.
    void expectBoardMatchesDatabase() {
        const QList<Column> stored = db().fetchColumns();
        QList<Column> shown = store->columns();
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Column& a, const Column& b) { return a.position < b.position; });
        EXPECT_EQ(shown, stored);
        qsizetype cardCount = 0;
        for (const Column& column : stored) {
            const QList<Card> storedCards = db().fetchCards(column.id);
            const QList<Card> shownCards = store->cardsByColumn().value(column.id);
            EXPECT_TRUE(sameContent(shownCards, storedCards))
                << column.title.toStdString() << ": shown " << shownIds(column.id).join(',').toStdString()
                << ", stored " << storedIds(column.id).join(',').toStdString();
            for (const Card& card : storedCards) {
                const auto location = store->findCard(card.id);
                EXPECT_TRUE(location && location->columnId == column.id) << card.id.toStdString();
            }
            cardCount += storedCards.size();
        }
        EXPECT_EQ(store->allCards().size(), cardCount);
    }

    std::unique_ptr<BoardStore> store;
    std::unique_ptr<FakeSyncEngine> engine;
    bool reduceMotion = false;
    QString inbox, thisWeek, inProgress, done;
};

} // namespace vantle::test
