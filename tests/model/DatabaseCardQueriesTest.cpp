/*
 * Checks how DatabaseManager reads, moves, saves and deletes columns and cards, and how it removes
 * attachments, against a real database and real files. The fixtures fix the clock, so the time
 * written to updatedAt is known and shows which rows a call wrote. Most checks read rows back with
 * plain SQL as "id@position", which tests the stored order rather than the manager's own reading.
 * Two rules run through the tests: positions are renumbered without gaps after moves and deletes,
 * and a call that fails leaves the database as it was.
 */
#include "BoardDatabaseFixture.h"
#include "QueryTestHelpers.h"

#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"

#include "db/RecordNotFound.h"
#include "db/SqlError.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The half second is exact in binary and prints as 1800000000.5 with 15 digits, so a time cut to
// whole seconds would fail the comparisons.
constexpr double kNow = 1'800'000'000.5;

// A board with the default columns and a fixed clock.
class CardQueries : public ::testing::Test {
protected:
    // The test framework calls this after the members below have been built, so the fixed time
    // holds for what a test writes, not for the creation of the board itself.
    void SetUp() override { Clock::setSourceForTesting([] { return kNow; }); }
    // The clock source is shared by the whole process; leaving the fixed one in place would carry
    // it into tests that run later.
    void TearDown() override { Clock::setSourceForTesting({}); }

    // The members depend on each other in this order: the manager opens the board, columnIds is
    // read through it, and the four names are taken from columnIds.
    DatabaseManager manager{true};
    db::Database& database = manager.dbQueue();
    // Inbox, This Week, In Progress, Done.
    QStringList columnIds = queryTexts(database, "SELECT id FROM columns ORDER BY position");
    QString inbox = columnIds.value(0);
    QString thisWeek = columnIds.value(1);
    QString inProgress = columnIds.value(2);
    QString done = columnIds.value(3);

    // The position is stored exactly as given, so tests can set up gaps and duplicates. The
    // returned card is a copy that a test can edit and hand to updateCard or saveCards, and it can
    // go stale when the row changes.
    Card addCard(const QString& id, const QString& columnId, qint64 position, double createdAt = 100) {
        Card card;
        card.id = id;
        card.columnId = columnId;
        card.title = "Title " + id;
        card.position = position;
        card.createdAt = createdAt;
        manager.insertCard(card);
        return card;
    }

    // "id@position" of the column's rows in card order.
    QStringList placesIn(const QString& columnId) {
        // The sort order is spelled out again here, independent of the manager, so a wrong order
        // in its own reads cannot hide itself.
        return queryTexts(database,
                          "SELECT id || '@' || position FROM cards WHERE columnId = ? "
                          "ORDER BY position, createdAt, id",
                          {columnId});
    }

    static QStringList ids(const QList<Card>& cards) { return fieldTexts(cards, &Card::id); }
};

} // namespace

TEST_F(CardQueries, ColumnsAreReadInPositionOrderAndWritten) {
    QList<Column> columns = manager.fetchColumns();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].title, "Inbox");
    EXPECT_EQ(columns[0].type, ColumnType::identified);
    EXPECT_EQ(columns[3].type, ColumnType::done);

    const Column backlog{"COL-B", "Backlog", 4, ColumnType::review, 5};
    manager.insertColumn(backlog);
    EXPECT_THROW(manager.insertColumn(backlog), db::SqlError);
    EXPECT_EQ(queryTexts(database, "SELECT updatedAt FROM columns WHERE id = 'COL-B'"),
              QStringList{QString::number(kNow, 'g', 15)});

    Column renamed = backlog;
    renamed.title = "Later";
    manager.updateColumn(renamed);
    EXPECT_EQ(manager.fetchColumns().last(), renamed);
    EXPECT_THROW(manager.updateColumn(Column{"missing", "x", 0, ColumnType::standard, 0}), db::RecordNotFound);

    // The new order; an id without a row is passed over.
    columns = manager.fetchColumns();
    // Positions are the indices in the passed list. The unknown column uses up index 1 without an
    // error, which is why the stored positions jump from 0 to 2.
    manager.saveColumnOrder({columns[4], Column{"ghost", "", 0, ColumnType::standard, 0}, columns[2], columns[0], columns[1], columns[3]});
    EXPECT_EQ(queryTexts(database, "SELECT title || '@' || position FROM columns ORDER BY position"),
              (QStringList{"Later@0", "In Progress@2", "Inbox@3", "This Week@4", "Done@5"}));
}

TEST_F(CardQueries, DeletingAColumnTakesItsCards) {
    addCard("A", thisWeek, 0);
    addCard("B", inbox, 0);
    manager.deleteColumn(thisWeek);
    EXPECT_EQ(ids(manager.fetchAllCards()), QStringList{"B"});
    EXPECT_EQ(manager.fetchColumns().size(), 3);
    // A missing column is no error when deleting, unlike in updateColumn, which throws
    // RecordNotFound.
    manager.deleteColumn("missing");
}

TEST_F(CardQueries, FirstStandardColumnSkipsOtherTypes) {
    EXPECT_EQ(manager.firstStandardColumnId(), thisWeek);
    // Position 9 puts This Week behind the other columns, so In Progress becomes the first
    // standard one: position decides, not the order of creation.
    exec(database, "UPDATE columns SET position = 9 WHERE id = ?", {thisWeek});
    EXPECT_EQ(manager.firstStandardColumnId(), inProgress);
    exec(database, "UPDATE columns SET type = 'review' WHERE type = 'standard'");
    EXPECT_EQ(manager.firstStandardColumnId(), std::nullopt);
}

TEST_F(CardQueries, EveryReadUsesPositionThenCreatedAtThenId) {
    addCard("Z", thisWeek, 1, 50);
    addCard("B", thisWeek, 0, 200);
    addCard("A", thisWeek, 0, 200);
    addCard("C", thisWeek, 0, 100);
    addCard("I", inbox, 0);
    // C leads because it is older than A and B at the same position; A and B tie on time as well
    // and fall back to the id. Z is the oldest but comes last, since position counts first.
    const QStringList expected{"C", "A", "B", "Z"};

    EXPECT_EQ(ids(manager.fetchCards(thisWeek)), expected);
    EXPECT_EQ(ids(manager.fetchCardsByColumn().value(thisWeek)), expected);
    EXPECT_EQ(ids(manager.fetchAllCards()), (QStringList{"C", "I", "A", "B", "Z"}));
    EXPECT_EQ(manager.fetchCardsByColumn().size(), 2); // empty columns have no entry
    EXPECT_TRUE(manager.fetchCards(done).isEmpty());

    // Renumbering keeps the same order.
    manager.deleteCard("I");
    // Position 99 is past the end and simply means last. The renumbering also gives C, A and B,
    // which all shared position 0, their own numbers in reading order.
    manager.moveCard("Z", thisWeek, 99);
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"C@0", "A@1", "B@2", "Z@3"}));
}

TEST_F(CardQueries, CardsComeWithTheirTagsAndFieldsRoundTrip) {
    Card card = addCard("A", inbox, 0);
    addCard("B", inbox, 1);
    card.description = "desc";
    card.priority = Priority::high;
    card.source = CardSource::granola;
    card.attachments = {CardAttachment{"a.png", 3}};
    card.tags = {Tag{"T1", "ignored", "#000000", 1}}; // tags are not written by card writes
    card.isNew = true;
    // Plants an old value in tagsJson so that the check further down can show updateCard
    // overwriting it with an empty list, even though the card passed in carries a tag.
    exec(database, "UPDATE cards SET tagsJson = '[\"old\"]' WHERE id = 'A'");
    manager.updateCard(card);

    exec(database, "INSERT INTO tags VALUES ('T1', 'one', '#111111', 1), ('T2', 'two', '#222222', 2)");
    // The rows are inserted in reverse, so finding T1 first in the result proves that the tags are
    // sorted by card_tags.position.
    exec(database, "INSERT INTO card_tags (cardId, tagId, position) VALUES ('A', 'T2', 1), ('A', 'T1', 0)");

    const std::optional<Card> read = manager.fetchCard("A");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->description, "desc");
    EXPECT_EQ(read->priority, Priority::high);
    EXPECT_EQ(read->attachments, card.attachments);
    EXPECT_FALSE(read->isNew);
    ASSERT_EQ(read->tags.size(), 2);
    EXPECT_EQ(read->tags[0].name, "one");
    EXPECT_EQ(queryTexts(database, "SELECT tagsJson FROM cards WHERE id = 'A'"), QStringList{"[]"});

    // Both list reads must attach the same tags as the single read, and a card without tags must
    // get an empty list rather than its neighbour's.
    for (const QList<Card>& list : {manager.fetchCards(inbox), manager.fetchAllCards()}) {
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].tags, read->tags);
        EXPECT_TRUE(list[1].tags.isEmpty());
    }
    EXPECT_EQ(manager.fetchCard("missing"), std::nullopt);

    Card ghost = card;
    ghost.id = "ghost";
    EXPECT_THROW(manager.updateCard(ghost), db::RecordNotFound);
    EXPECT_THROW(manager.insertCard(card), db::SqlError);
}

// Of A, B, C at 0, 1, 2 the room is made while the moved card still holds its
// old place.
TEST_F(CardQueries, SqlMovePlacesTheCardAndRenumbersBothColumns) {
    struct Case {
        const char* card;
        bool toOtherColumn;
        qint64 position;
        QStringList source;
        QStringList target;
    };
    // Cards at or after the target shift up by one, then both columns are renumbered. Moving A to
    // 2 pushes C to 3 and gives B at 1, A at 2, C at 3, hence B, A, C. Within a column, a card
    // moving down therefore needs 3, not 2, to end up last. Negative positions count as 0.
    const Case cases[] = {
        {"A", false, 2, {"B@0", "A@1", "C@2"}, {}},
        {"C", false, 1, {"A@0", "C@1", "B@2"}, {}},
        {"A", false, 3, {"B@0", "C@1", "A@2"}, {}},
        {"A", false, 0, {"A@0", "B@1", "C@2"}, {}},
        {"C", false, -5, {"C@0", "A@1", "B@2"}, {}},
        {"A", true, 0, {"B@0", "C@1"}, {"A@0", "D@1", "E@2"}},
        {"B", true, 1, {"A@0", "C@1"}, {"D@0", "B@1", "E@2"}},
        {"C", true, 99, {"A@0", "B@1"}, {"D@0", "E@1", "C@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " to " + std::to_string(c.position));
        exec(database, "DELETE FROM cards");
        addCard("A", thisWeek, 0);
        addCard("B", thisWeek, 1);
        addCard("C", thisWeek, 2);
        addCard("D", inProgress, 0);
        addCard("E", inProgress, 1);
        manager.moveCard(c.card, c.toOtherColumn ? inProgress : thisWeek, c.position);
        EXPECT_EQ(placesIn(thisWeek), c.source);
        // The target column is compared only for moves between columns; the other cases leave
        // their target list empty.
        if (c.toOtherColumn) {
            EXPECT_EQ(placesIn(inProgress), c.target);
        }
    }
}

TEST_F(CardQueries, SqlMoveSetsTheDoneFlagByColumnType) {
    // The text 'archive' is not a known column type. Plain SQL is the way to store it, as the
    // Column record holds an enumeration.
    exec(database, "INSERT INTO columns (id, title, position, createdAt, type) VALUES "
                   "('REVIEW', 'Review', 4, 0, 'review'), ('ODD', 'Odd', 5, 0, 'archive')");
    struct Case {
        QString from;
        QString to;
        bool before;
        bool after;
    };
    // The flag changes only when a done column is entered or left. The last case moves a card
    // within done while its flag is false, and that does not set it.
    const Case cases[] = {
        {thisWeek, done, false, true},   // entering done marks it done
        {done, "REVIEW", true, false},   // leaving done clears it
        {"ODD", thisWeek, true, true},   // unknown type left: the flag stays
        {"ODD", done, false, true},      // unknown type left, done entered
        {thisWeek, "REVIEW", true, true}, // neither is done: unchanged
        {done, done, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        exec(database, "DELETE FROM cards");
        Card card = addCard("X", c.from, 0);
        card.isDone = c.before;
        manager.updateCard(card);
        manager.moveCard("X", c.to, 0);
        const auto moved = manager.fetchCard("X");
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->isDone, c.after);
        EXPECT_EQ(moved->columnId, c.to);
    }
}

TEST_F(CardQueries, SqlMoveOfAMissingCardDoesNothingAndToAMissingColumnRollsBack) {
    addCard("A", thisWeek, 0);
    addCard("B", thisWeek, 1);
    // An unknown card is ignored without an error, and the column's numbering stays as it was.
    manager.moveCard("ghost", thisWeek, 0);
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"A@0", "B@1"}));

    // The missing column makes the statement fail partway through the move; the order checked next
    // shows that no shift or renumbering survives.
    EXPECT_THROW(manager.moveCard("B", "no-such-column", 0), db::SqlError);
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"A@0", "B@1"}));
    EXPECT_EQ(queryTexts(database, "SELECT updatedAt FROM cards WHERE id = 'B'"),
              QStringList{QString::number(kNow, 'g', 15)});
}

TEST_F(CardQueries, SaveCardsWritesListIndicesAsPositions) {
    // Rows created now carry the time 10, so after the clock changes updatedAt tells which rows
    // saveCards wrote.
    Clock::setSourceForTesting([] { return 10.0; });
    Card a = addCard("A", inbox, 7);
    Card b = addCard("B", inProgress, 3);
    Card c = addCard("C", thisWeek, 0);
    Card untouched = addCard("U", thisWeek, 5);
    Clock::setSourceForTesting([] { return kNow; });

    // Each listed card takes both the column it is listed under and its index there. U is not
    // listed and keeps position 5 and its old time, so saveCards does not close gaps around cards
    // it was not given.
    manager.saveCards({{thisWeek, {a, b}}, {inProgress, {c}}});
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"A@0", "B@1", "U@5"}));
    EXPECT_EQ(placesIn(inProgress), QStringList{"C@0"});
    EXPECT_EQ(queryTexts(database, "SELECT DISTINCT updatedAt FROM cards WHERE id IN ('A', 'B', 'C')"),
              QStringList{QString::number(kNow, 'g', 15)});
    EXPECT_EQ(queryTexts(database, "SELECT updatedAt FROM cards WHERE id = 'U'"), QStringList{"10.0"});
}

TEST_F(CardQueries, SaveCardsWithAVanishedCardFailsAndWritesNothing) {
    Clock::setSourceForTesting([] { return 10.0; });
    Card a = addCard("A", inbox, 7);
    Card b = addCard("B", inbox, 8);
    Card c = addCard("C", inProgress, 0);
    // Removes the row but keeps the copy b, as if the card had been deleted elsewhere while a list
    // still showed it. The deletion also renumbers the inbox, taking A from 7 to 0.
    manager.deleteCard("B");
    Clock::setSourceForTesting([] { return kNow; });
    const QString rowsSql = "SELECT id || ' ' || columnId || ' ' || position || ' ' || updatedAt FROM cards ORDER BY id";
    // Taken after the deletion and just before the failing call, so any difference later comes
    // from saveCards.
    const QStringList before = queryTexts(database, rowsSql);

    try {
        manager.saveCards({{thisWeek, {a, b}}, {inProgress, {c}}});
        FAIL() << "saveCards succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::cardNotFound);
    }
    // A was written before B failed; the rollback takes it back.
    EXPECT_EQ(queryTexts(database, rowsSql), before);
    EXPECT_EQ(placesIn(inbox), QStringList{"A@0"});
}

TEST_F(CardQueries, DeletesRenumberWhatRemains) {
    // The letter gives the position: 'A' minus 'A' is 0 and 'D' minus 'A' is 3.
    for (const char* id : {"A", "B", "C", "D"})
        addCard(id, thisWeek, QByteArray(id)[0] - 'A');
    manager.deleteCard("B");
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"A@0", "C@1", "D@2"}));
    // Deleting an unknown card neither throws nor disturbs the numbering.
    manager.deleteCard("ghost");
    EXPECT_EQ(placesIn(thisWeek), (QStringList{"A@0", "C@1", "D@2"}));

    exec(database, "UPDATE cards SET source = 'granola' WHERE id IN ('A', 'D')");
    Card g = addCard("G", inProgress, 4);
    g.source = CardSource::granola;
    manager.updateCard(g);
    addCard("M", inProgress, 6);
    // One call removes granola cards from two columns and has to close the gaps in both: C falls
    // from 1 to 0 and M from 6 to 0.
    manager.deleteCards(CardSource::granola);
    EXPECT_EQ(placesIn(thisWeek), QStringList{"C@0"});
    EXPECT_EQ(placesIn(inProgress), QStringList{"M@0"});
}

TEST_F(CardQueries, SeedCardsAreCountedByIdPrefix) {
    EXPECT_FALSE(manager.countSeedCards());
    // Contains the word but does not begin with the prefix, so it must not count.
    addCard("not-seed-1", inbox, 0);
    EXPECT_FALSE(manager.countSeedCards());
    addCard("SEED-1", inbox, 1);
    EXPECT_TRUE(manager.countSeedCards());
    // A plain count takes in both cards, with or without the prefix; an unknown column gives 0
    // instead of an error.
    EXPECT_EQ(manager.countCards(inbox), 2);
    EXPECT_EQ(manager.countCards("missing"), 0);
}

TEST_F(CardQueries, DecisionCardGoesToTheEndOfTheFirstStandardColumn) {
    addCard("A", thisWeek, 0);
    addCard("B", thisWeek, 1);
    const QString id = manager.createDecisionCard("Pick a date", "why", std::nullopt);
    const auto card = manager.fetchCard(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(card->columnId, thisWeek);
    // Positions 0 and 1 are taken by A and B, so the new card is appended at 2.
    EXPECT_EQ(card->position, 2);
    EXPECT_EQ(card->cardType, CardType::decision);
    EXPECT_EQ(card->source, CardSource::manual);
    EXPECT_EQ(card->description, "why");
    EXPECT_EQ(card->context, std::nullopt);
    EXPECT_EQ(card->createdAt, kNow);

    // Removes both standard columns and, through the foreign key, the cards in them. The final
    // count of 0 therefore also shows that the failed call left no card behind.
    exec(database, "DELETE FROM columns WHERE type = 'standard'");
    try {
        manager.createDecisionCard("Another", std::nullopt, std::nullopt);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::noStandardColumn);
    }
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM cards"), 0);
}

// More card ids than SQLite takes as parameters of one statement: 999 in
// many builds (this one allows more, so the test lowers it).
TEST_F(CardQueries, ColumnReadCarriesTagsPastTheParameterLimit) {
    // The lowered limit must be in place before the reads below, or one large statement would
    // succeed and the splitting of ids would go untested.
    limitBoundParameters(database);
    // Generates i from 0 to 1999 inside SQLite in one statement. The ids are padded to five
    // digits, so C00499 is the card at position 499 and can be checked by list index.
    exec(database,
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
         "INSERT INTO cards (id, columnId, title, position, createdAt) "
         "SELECT printf('C%05d', i), ?, 't', i, 0 FROM n",
         {thisWeek});
    exec(database, "INSERT INTO tags VALUES ('T1', 'one', '#111111', 1), ('T2', 'two', '#222222', 2)");
    // The tagged cards are the first, the last and two neighbours in the middle, where splitting
    // the ids into groups could lose one. The last card's tags are inserted in reverse to check
    // their order too.
    exec(database, "INSERT INTO card_tags (cardId, tagId, position) VALUES "
                   "('C00000', 'T1', 0), ('C00499', 'T2', 0), ('C00500', 'T1', 0), ('C01999', 'T2', 1), "
                   "('C01999', 'T1', 0)");

    const QList<Card> cards = manager.fetchCards(thisWeek);
    ASSERT_EQ(cards.size(), 2000);
    EXPECT_EQ(cards[0].tags.size(), 1);
    EXPECT_EQ(cards[499].tags.value(0).id, "T2");
    EXPECT_EQ(cards[500].tags.value(0).id, "T1");
    ASSERT_EQ(cards[1999].tags.size(), 2);
    EXPECT_EQ(cards[1999].tags[0].id, "T1");
    EXPECT_TRUE(cards[1].tags.isEmpty());

    // An id named twice, on both sides of a chunk border, keeps its tags once.
    QStringList ids;
    for (int i = 0; i < 600; ++i)
        ids << QString::asprintf("C%05d", i);
    // Makes 602 ids, with C00000 both first and next to last.
    ids << "C00000" << "C01999";
    const auto byCard =
        database.read([&](db::Connection& conn) { return DatabaseManager::fetchTagsByCard(conn, ids); });
    EXPECT_EQ(byCard.value("C00000").size(), 1);
    EXPECT_EQ(byCard.value("C01999").size(), 2);
    // Only tagged cards get an entry: C00000, C00499, C00500 and C01999. The other ids asked for
    // are absent from the map, so callers need a default.
    EXPECT_EQ(byCard.size(), 4);
}

// ---- Attachments ----

namespace {

class Attachments : public CardQueries {
protected:
    void SetUp() override {
        // The base version must run first, since it fixes the clock used by the writes that
        // follow.
        CardQueries::SetUp();
        Card card = addCard("CARD", inbox, 0);
        card.attachments = {CardAttachment{"keep.txt", 1}, CardAttachment{"drop.txt", 2}, CardAttachment{"x", 3}};
        manager.updateCard(card);
        root = AppPaths::dataDir() + "/attachments";
        // Only the path is built here. No folder is created, so each test decides what lies on
        // disk.
        folder = root + "/CARD";
    }

    static void writeFile(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A fatal check leaves only this function, not the test that called it, and it can be used
        // only in functions that return void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }

    QStringList listed() { return fieldTexts(manager.fetchAttachments("CARD"), &CardAttachment::filename); }

    QString root;
    QString folder;
};

} // namespace

TEST_F(Attachments, RemovalDropsTheEntryAndTheFile) {
    writeFile(folder + "/drop.txt");
    writeFile(folder + "/keep.txt");
    const QString storedUpdatedAt = queryTexts(database, "SELECT updatedAt FROM cards").value(0);
    // Differs from the time stored above, so a removal that touched updatedAt would be caught by
    // the comparison below.
    Clock::setSourceForTesting([] { return 5.0; });

    manager.removeAttachment("CARD", "drop.txt");
    EXPECT_EQ(listed(), (QStringList{"keep.txt", "x"}));
    EXPECT_FALSE(QFile::exists(folder + "/drop.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/keep.txt"));
    EXPECT_EQ(queryTexts(database, "SELECT updatedAt FROM cards").value(0), storedUpdatedAt);

    // Listed but missing on disk: still dropped; and no folder is made.
    QDir(folder).removeRecursively();
    manager.removeAttachment("CARD", "keep.txt");
    EXPECT_EQ(listed(), QStringList{"x"});
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Not listed: its file goes, the list stays.
    writeFile(folder + "/stray.bin");
    // The file is removed even though the card's list never named it, so a leftover file can be
    // cleaned up by name.
    manager.removeAttachment("CARD", "stray.bin");
    EXPECT_FALSE(QFile::exists(folder + "/stray.bin"));
    EXPECT_EQ(listed(), QStringList{"x"});

    EXPECT_TRUE(manager.fetchAttachments("missing").isEmpty());
    EXPECT_EQ(DatabaseManager::attachmentsDirectory("CARD"), folder);
}

TEST_F(Attachments, MissingCardIsRefusedBeforeTheDiskIsTouched) {
    // Creates a file under a card id that has no row. It must survive, which means the card is
    // looked up before anything is deleted.
    writeFile(root + "/GHOST/file.txt");
    try {
        manager.removeAttachment("GHOST", "file.txt");
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::cardNotFound);
    }
    EXPECT_TRUE(QFile::exists(root + "/GHOST/file.txt"));
    EXPECT_THROW(manager.removeAttachment("OTHER", "file.txt"), DatabaseError);
    // Being refused must not leave an empty folder behind for the unknown card.
    EXPECT_FALSE(QFileInfo::exists(root + "/OTHER"));
}

TEST_F(Attachments, NamesThatAreNotOneComponentAreRefusedAndTouchNothing) {
    // Files a climbing name could reach.
    const QString dataDir = AppPaths::dataDir();
    // These files really exist, so a name that was followed out of the card's folder would delete
    // one of them and be noticed. For example, "../x" from the card's folder leads to the x in the
    // attachments root.
    const QString victims[] = {root + "/x", dataDir + "/x", folder + "/a/b", dataDir + "/victim"};
    for (const QString& victim : victims)
        writeFile(victim);
    // Gives the id ".." a real row, so its refusal has to come from the check of the name and not
    // from a missing card.
    exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES ('..', ?, 't', 1, 0)",
         {inbox});

    struct Case {
        QString cardId;
        QString filename;
    };
    // The explicit lengths 6 and 5 keep the zero character inside the strings, where a plain
    // literal would end at it. Cut off there, the names would be "x" and "CARD", both of which
    // exist on this board, so a shortened name would be accepted.
    const Case cases[] = {
        {"CARD", "../x"},
        {"CARD", "../../x"},
        {"CARD", "a/b"},
        {"CARD", dataDir + "/victim"},
        {"CARD", QString::fromUtf8("x\0.txt", 6)},
        {"CARD", ".."},
        {"CARD", "."},
        {"CARD", ""},
        {"CARD", "a\\b"},
        {"..", "x"},
        {"../CARD", "x"},
        {"CARD/a", "b"},
        {dataDir, "victim"},
        {QString::fromUtf8("CARD\0", 5), "x"},
        {"", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.cardId + " | " + c.filename).toStdString());
        try {
            manager.removeAttachment(c.cardId, c.filename);
            // A non-fatal failure, so the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& error) {
            // Ids such as "../CARD" have no row either, yet the error must name the invalid name,
            // so that check comes before the card lookup.
            EXPECT_EQ(error.kind(), DatabaseError::Kind::invalidAttachmentName);
        }
    }
    for (const QString& victim : victims)
        EXPECT_TRUE(QFile::exists(victim)) << victim.toStdString();
    EXPECT_EQ(listed(), (QStringList{"keep.txt", "drop.txt", "x"}));
    EXPECT_THROW(DatabaseManager::attachmentsDirectory("../x"), DatabaseError);
}

TEST_F(Attachments, FolderLinkedOutsideIsRefusedAndTheListRollsBack) {
    const QString outside = AppPaths::dataDir() + "/outside";
    writeFile(outside + "/drop.txt");
    QDir().mkpath(root);
    // The card's folder itself is the link. The name "drop.txt" is plain and listed, so only a
    // look at where the folder really leads can refuse it. The root is created first because a
    // link needs an existing parent.
    ASSERT_TRUE(QFile::link(outside, folder));

    EXPECT_THROW(manager.removeAttachment("CARD", "drop.txt"), DatabaseError);
    EXPECT_TRUE(QFile::exists(outside + "/drop.txt"));
    // The entry is still listed, so list and disk agree after the refusal.
    EXPECT_EQ(listed(), (QStringList{"keep.txt", "drop.txt", "x"}));
}

TEST_F(Attachments, FailedFileRemovalKeepsTheEntry) {
    // A folder in the place of the file cannot be removed as a file.
    writeFile(folder + "/drop.txt/inner");
    // Here drop.txt is a directory, made as the parent of "inner". The expected type is the
    // general Error, which leaves the exact kind open, and the entry stays listed because the file
    // removal failed.
    EXPECT_THROW(manager.removeAttachment("CARD", "drop.txt"), Error);
    EXPECT_EQ(listed(), (QStringList{"keep.txt", "drop.txt", "x"}));
    EXPECT_TRUE(QFile::exists(folder + "/drop.txt/inner"));
}
