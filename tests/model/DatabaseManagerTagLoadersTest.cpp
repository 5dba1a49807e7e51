/*
 * Checks the static tag loaders of DatabaseManager, which work on a connection the caller already
 * holds, so each call is made inside a read block. One group runs on a small board with three
 * cards, the other on a bare database where a statement on the tag tables must fail.
 */
#include "BoardDatabaseFixture.h"

#include "model/DatabaseManager.h"

#include "db/SqlError.h"

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

QStringList names(const QList<Tag>& tags) {
    QStringList result;
    for (const Tag& tag : tags)
        result << tag.name;
    return result;
}

class CardTagLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        const QString inbox = queryTexts(database, "SELECT id FROM columns ORDER BY position LIMIT 1").value(0);
        for (const char* id : {"A", "B", "C"})
            exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES (?, ?, 't', 0, 0)",
                 {id, inbox});
        // The created time 1.5 has a fraction so that the full comparison of T0 would notice a
        // value read as an integer.
        exec(database, "INSERT INTO tags VALUES ('T0', 'zero', '#000000', 1.5), ('T1', 'one', '#111111', 2), "
                       "('T2', 'two', '#222222', 3)");
        // Card A's tags are stored out of order; B has one tag; C none.
        exec(database, "INSERT INTO card_tags (cardId, tagId, position) VALUES "
                       "('A', 'T2', 2), ('A', 'T0', 0), ('A', 'T1', 1), ('B', 'T1', 0)");
    }

    // Must stay declared before the reference below, which is taken from it.
    DatabaseManager manager{true};
    db::Database& database = manager.dbQueue();
};

} // namespace

TEST_F(CardTagLoaders, ReturnTagsInCardOrder) {
    const QList<Tag> tags =
        database.read([](db::Connection& conn) { return DatabaseManager::fetchCardTags(conn, "A"); });
    EXPECT_EQ(names(tags), (QStringList{"zero", "one", "two"}));
    EXPECT_EQ(tags[0], (Tag{"T0", "zero", "#000000", 1.5}));

    // C has no tags and "missing" is no card; both are simply absent from the result, so callers
    // cannot tell them apart.
    const auto byCard = database.read(
        [](db::Connection& conn) { return DatabaseManager::fetchTagsByCard(conn, {"A", "C", "missing"}); });
    EXPECT_EQ(byCard.size(), 1);
    EXPECT_EQ(names(byCard.value("A")), (QStringList{"zero", "one", "two"}));

    const auto all = database.read([](db::Connection& conn) { return DatabaseManager::fetchAllCardTags(conn); });
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(names(all.value("A")), (QStringList{"zero", "one", "two"}));
    EXPECT_EQ(names(all.value("B")), QStringList{"one"});
    EXPECT_FALSE(all.contains("C"));
}

TEST(CardTagLoadersErrors, EmptyIdListRunsNoStatementAndStatementErrorsReachTheCaller) {
    // A database without the tag tables: any statement would fail.
    auto bare = db::Database::openInMemory();
    // The exceptions are caught inside the block, so none of them passes through read itself.
    bare->read([](db::Connection& conn) {
        EXPECT_TRUE(DatabaseManager::fetchTagsByCard(conn, {}).isEmpty());
        EXPECT_THROW(DatabaseManager::fetchTagsByCard(conn, {"A"}), db::SqlError);
        EXPECT_THROW(DatabaseManager::fetchCardTags(conn, "A"), db::SqlError);
        EXPECT_THROW(DatabaseManager::fetchAllCardTags(conn), db::SqlError);
    });
}
