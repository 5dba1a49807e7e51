/*
 * Checks single schema migrations by what they do to rows and files left by an earlier stage. The
 * usual test builds a board database stopped at a named migration, seeds it with SQL and lets the
 * handle go at the end of an inner scope. Constructing DatabaseManager then runs the remaining
 * migrations on that database, and the test reads the tables and the notes folder afterwards. The
 * seeding has to come first, since rows added after that opening would miss the migration under
 * test. Tests that want the state right after one migration stay on one handle and call
 * migrateThrough, so no later migration has touched the rows yet.
 */
#include "BoardDatabaseFixture.h"

#include "model/DatabaseManager.h"
#include "model/Migrations.h"

#include "db/SqlError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The column with the lowest position serves as the inbox. On a table without columns value(0)
// gives an empty string rather than failing here, so call this before deleting the columns.
QString inboxId(db::Database& database) {
    return queryTexts(database, "SELECT id FROM columns ORDER BY position LIMIT 1").value(0);
}

// Names just the columns needed here and leaves the others to their table defaults, which lets one
// statement serve every schema stage these tests seed, from v7 to v16.
void addCard(db::Database& database, const QString& id, const QString& columnId, const QString& title,
             qint64 position, double createdAt) {
    exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES (?, ?, ?, ?, ?)",
         {id, columnId, title, position, createdAt});
}

// Works only on a stage that still has task_notes, so before the migration to files has run.
// createdAt matters to the tests: it comes back as the file's times and the link's time.
void addNote(db::Database& database, const QString& id, const QString& cardId, const QString& content,
             double createdAt) {
    exec(database, "INSERT INTO task_notes (id, cardId, content, createdAt) VALUES (?, ?, ?, ?)",
         {id, cardId, content, createdAt});
}

// The ASSERT returns from this helper alone: a failed open marks the test as failed, but the
// caller carries on. The content is flushed when file is destroyed at the closing brace, before a
// migration looks at the folder.
void writeUserFile(const QString& name, const QByteArray& content) {
    QDir().mkpath(notesFolder());
    QFile file(notesFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// relativePath|title|lastModified|createdAt|contentHash|linked card|linkedAt, by path.
QStringList indexedNotes(db::Database& database) {
    // In SQL, joining text with NULL gives NULL for the whole row, so each nullable part goes
    // through IFNULL. The LEFT JOIN keeps files without a link, which show '-' for both card and
    // time. REAL values print with a decimal point, so 400 reads "400.0".
    return queryTexts(database,
                      "SELECT f.relativePath || '|' || f.title || '|' || f.lastModified || '|' || f.createdAt || '|' || "
                      "IFNULL(f.contentHash, 'NULL') || '|' || IFNULL(cf.cardId, '-') || '|' || "
                      "IFNULL(cf.linkedAt, '-') "
                      "FROM file_index f LEFT JOIN card_files cf ON cf.fileId = f.id ORDER BY f.relativePath");
}

} // namespace

// Letters are lowercased, accented ones kept, and each run of other characters becomes one hyphen,
// with none left at the ends. The cut to 40 characters comes after that trimming, so the long
// title may end in a hyphen: "...keeps-going-" is exactly 40 long. A title without letters or
// digits gives an empty slug, and path parts such as "../" cannot survive into a file name.
TEST(NoteSlug, FollowsTheTitle) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Ship 2.0 — release notes!", "ship-2-0-release-notes"},
        {"  Café   Über_plan ", "café-über-plan"},
        {"!!! ???", ""},
        {"untitled", "untitled"},
        {"A very long card title that keeps going on and on", "a-very-long-card-title-that-keeps-going-"},
        {"../../etc/passwd", "etc-passwd"},
    };
    for (const auto& [title, slug] : cases)
        EXPECT_EQ(migrations::noteSlug(title), slug) << title.toStdString();
}

TEST(MigrationNotesToFiles, NotesBecomeIndexedLinkedFilesWithoutReplacingAny) {
    {
        auto database = boardDatabaseAt("v7_file_index");
        const QString inbox = inboxId(*database);
        // A and B differ only in punctuation and case-neutral signs, so both give the slug
        // ship-2-0-release-notes and must share one run of numbers. C has an empty slug, so its
        // file name starts with the hyphen of "-note-1.md".
        addCard(*database, "A", inbox, "Ship 2.0 — release notes!", 0, 1);
        addCard(*database, "B", inbox, "Ship 2.0: release notes", 1, 2);
        addCard(*database, "C", inbox, "???", 2, 3);
        addNote(*database, "N1", "A", "first of A", 100);
        addNote(*database, "N2", "A", "second of A", 200);
        addNote(*database, "N3", "B", "only note of B", 300);
        addNote(*database, "N4", "C", "note of a title without letters", 400);
    }
    // A file of the user's already carries a name the notes would take.
    writeUserFile("ship-2-0-release-notes-note-3.md", "the user's own file");

    DatabaseManager manager(false);
    db::Database& database = manager.dbQueue();

    EXPECT_FALSE(database.read([](db::Connection& c) { return c.tableExists("task_notes"); }));
    const QString folder = QDir(notesFolder()).absolutePath();
    EXPECT_EQ(queryTexts(database, "SELECT DISTINCT folderPath FROM file_index"), QStringList{folder});
    // N1 and N2 take numbers 1 and 2, 3 belongs to the user's file, and N3 moves on to 4 although
    // it is the first note of its card. The user's file gets no index row. Titles are built from
    // the slug, not the card title, so an empty slug leaves "Note from " with its trailing space.
    // The note's createdAt fills all three times.
    EXPECT_EQ(indexedNotes(database),
              (QStringList{"-note-1.md|Note from |400.0|400.0|NULL|C|400.0",
                           "ship-2-0-release-notes-note-1.md|Note from ship-2-0-release-notes|100.0|100.0|NULL|A|100.0",
                           "ship-2-0-release-notes-note-2.md|Note from ship-2-0-release-notes|200.0|200.0|NULL|A|200.0",
                           "ship-2-0-release-notes-note-4.md|Note from ship-2-0-release-notes|300.0|300.0|NULL|B|300.0"}));

    EXPECT_EQ(readFile(folder + "/ship-2-0-release-notes-note-1.md"), "first of A");
    EXPECT_EQ(readFile(folder + "/ship-2-0-release-notes-note-2.md"), "second of A");
    EXPECT_EQ(readFile(folder + "/ship-2-0-release-notes-note-3.md"), "the user's own file");
    EXPECT_EQ(readFile(folder + "/ship-2-0-release-notes-note-4.md"), "only note of B");
    EXPECT_EQ(readFile(folder + "/-note-1.md"), "note of a title without letters");
    // Nothing else (no temporary files) is left in the folder.
    EXPECT_EQ(notesFolderEntries().size(), 5);
}

// A note whose card is gone has no title to take a slug from, so "untitled" stands in. Its text
// still becomes an indexed file, but no card_files row is made, as there is no card to point at.
TEST(MigrationNotesToFiles, NoteOfAMissingCardKeepsItsFileWithoutALink) {
    {
        auto database = boardDatabaseAt("v7_file_index");
        addCard(*database, "A", inboxId(*database), "Plan", 0, 1);
        // With foreign keys enforced the insert of N1 would be refused, because no card has the id
        // GONE. The setting belongs to this connection and is not stored in the database.
        pragma(*database, "PRAGMA foreign_keys = OFF");
        addNote(*database, "N1", "GONE", "orphaned text", 50);
        addNote(*database, "N2", "A", "kept", 60);
    }
    DatabaseManager manager(false);
    EXPECT_EQ(indexedNotes(manager.dbQueue()), (QStringList{"plan-note-1.md|Note from plan|60.0|60.0|NULL|A|60.0",
                                                            "untitled-note-1.md|Note from untitled|50.0|50.0|NULL|-|-"}));
    EXPECT_EQ(readFile(notesFolder() + "/untitled-note-1.md"), "orphaned text");
}

TEST(MigrationNotesToFiles, WithoutNotesDropsTheTableAndWritesNothing) {
    // The returned handle is dropped at the end of this statement, so the stage is closed before
    // the manager opens it.
    boardDatabaseAt("v7_file_index");
    DatabaseManager manager(false);
    EXPECT_FALSE(manager.dbQueue().read([](db::Connection& c) { return c.tableExists("task_notes"); }));
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
}

// Database and folder have to go back together: rows are restored by the rollback, but files are
// outside the transaction and must be removed by the migration itself.
TEST(MigrationNotesToFiles, FailedRunKeepsTheNotesAndTakesItsFilesBack) {
    {
        auto database = boardDatabaseAt("v7_file_index");
        addCard(*database, "A", inboxId(*database), "Plan", 0, 1);
        addNote(*database, "N1", "A", "one", 10);
        addNote(*database, "N2", "A", "two", 20);
        // Lets the link of N1 (10) through and aborts on that of N2 (20), so the failure strikes
        // in the middle of the work, when there is already something to undo.
        exec(*database, "CREATE TRIGGER refuse_links BEFORE INSERT ON card_files "
                        "WHEN NEW.linkedAt > 15 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_THROW(DatabaseManager(false), db::SqlError);
    {
        // Opened without DatabaseManager, which would start the pending migration again and hit
        // the trigger. The count of 7 shows that the failed migration was not recorded as applied.
        auto database = db::Database::open(DatabaseManager::databasePath());
        EXPECT_EQ(queryInteger(*database, "SELECT COUNT(*) FROM task_notes"), 2);
        EXPECT_EQ(queryInteger(*database, "SELECT COUNT(*) FROM file_index"), 0);
        EXPECT_EQ(database->appliedMigrations().size(), 7);
        // The trigger must go before the next opening, or that one would be refused in the same
        // way.
        exec(*database, "DROP TRIGGER refuse_links");
    }
    EXPECT_TRUE(notesFolderEntries().isEmpty());

    // The next opening writes the same names again.
    DatabaseManager manager(false);
    EXPECT_EQ(notesFolderEntries(), (QStringList{"plan-note-1.md", "plan-note-2.md"}));
    EXPECT_EQ(readFile(notesFolder() + "/plan-note-2.md"), "two");
}

// Here the failure comes from the file system and not from a statement, hence Error and not
// db::SqlError as in the test above. The note must still be in its table, with the migration
// unrecorded so that a later opening can try again.
TEST(MigrationNotesToFiles, UnwritableFolderFailsWithoutLosingNotes) {
    {
        auto database = boardDatabaseAt("v7_file_index");
        addCard(*database, "A", inboxId(*database), "Plan", 0, 1);
        addNote(*database, "N1", "A", "precious", 10);
    }
    // Documents/vantle is taken by a plain file, so no note can be written.
    {
        QFile blocker(notesFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_THROW(DatabaseManager(false), Error);
    auto database = db::Database::open(DatabaseManager::databasePath());
    EXPECT_EQ(queryTexts(*database, "SELECT content FROM task_notes"), QStringList{"precious"});
    EXPECT_EQ(database->appliedMigrations().size(), 7);
}

// Names are trimmed, inner spaces collapsed and letter case ignored when matching, so the first
// spelling met, "Urgent", also serves " urgent " and "URGENT". A new tag takes its own name as its
// color.
TEST(MigrationPriorityTags, ImportsLegacyTagListsOnce) {
    {
        auto database = boardDatabaseAt("v8_migrate_notes_to_files");
        const QString inbox = inboxId(*database);
        addCard(*database, "A", inbox, "a", 0, 1);
        addCard(*database, "B", inbox, "b", 1, 2);
        addCard(*database, "C", inbox, "c", 2, 3);
        addCard(*database, "D", inbox, "d", 3, 4);
        addCard(*database, "E", inbox, "e", 4, 5);
        addCard(*database, "F", inbox, "f", 5, 6);
        exec(*database, "UPDATE cards SET tagsJson = ? WHERE id = 'A'",
             {R"(["Urgent", " urgent ", "Client   work", "   ", ""])"});
        exec(*database, "UPDATE cards SET tagsJson = ? WHERE id = 'B'", {R"(["#60a5fa", "URGENT"])"});
        exec(*database, "UPDATE cards SET tagsJson = 'urgent' WHERE id = 'C'");
        // One element that is not a string spoils the whole list: "ok" does not become a tag
        // either. The plain text of C and the empty text of E likewise import nothing, without
        // stopping the migration.
        exec(*database, "UPDATE cards SET tagsJson = ? WHERE id = 'D'", {R"(["ok", 3])"});
        exec(*database, "UPDATE cards SET tagsJson = '' WHERE id = 'E'");
    }
    DatabaseManager manager(false);
    db::Database& database = manager.dbQueue();

    EXPECT_EQ(queryTexts(database, "SELECT name || '=' || color FROM tags ORDER BY name"),
              (QStringList{"#60a5fa=#60a5fa", "Client work=Client work", "Urgent=Urgent"}));
    // The position is the index in the old list, not a fresh count. In A the repeated " urgent "
    // at index 1 is skipped, so Client work keeps 2 and leaves a gap.
    EXPECT_EQ(queryTexts(database, "SELECT ct.cardId || ':' || t.name || '@' || ct.position FROM card_tags ct "
                                   "JOIN tags t ON t.id = ct.tagId ORDER BY ct.cardId, ct.position"),
              (QStringList{"A:Urgent@0", "A:Client work@2", "B:#60a5fa@0", "B:Urgent@1"}));
    // The old lists stay in the rows.
    EXPECT_EQ(queryTexts(database, "SELECT tagsJson FROM cards WHERE id = 'C'"), QStringList{"urgent"});
}

// A card_tags table that already has rows counts as imported, so the "Legacy" list is left alone
// and the existing tag stays the only one. The column and tables made below must not make the
// migration fail for being there.
TEST(MigrationPriorityTags, ImportsNothingIntoNonEmptyCardTagsAndToleratesExistingObjects) {
    {
        auto database = boardDatabaseAt("v8_migrate_notes_to_files");
        addCard(*database, "A", inboxId(*database), "a", 0, 1);
        exec(*database, "UPDATE cards SET tagsJson = '[\"Legacy\"]'");
        // Objects an interrupted older version had made already.
        exec(*database, "ALTER TABLE cards ADD COLUMN priority TEXT");
        exec(*database, "CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL, "
                        "createdAt REAL NOT NULL)");
        exec(*database, "CREATE TABLE card_tags (cardId TEXT NOT NULL, tagId TEXT NOT NULL, "
                        "position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (cardId, tagId), "
                        "FOREIGN KEY (cardId) REFERENCES cards(id) ON DELETE CASCADE, "
                        "FOREIGN KEY (tagId) REFERENCES tags(id) ON DELETE CASCADE)");
        exec(*database, "INSERT INTO tags VALUES ('T', 'Kept', '#000000', 1)");
        exec(*database, "INSERT INTO card_tags VALUES ('A', 'T', 0)");
    }
    DatabaseManager manager(false);
    EXPECT_EQ(queryTexts(manager.dbQueue(), "SELECT name FROM tags"), QStringList{"Kept"});
    EXPECT_EQ(queryInteger(manager.dbQueue(), "SELECT COUNT(*) FROM card_tags"), 1);
}

// The new updatedAt is copied from createdAt for cards but starts at 0 for columns. DISTINCT folds
// all columns into one row, so a single differing column would break the comparison.
TEST(MigrationSyncTables, CardsTakeTheirCreationTimeAndColumnsStayAtZero) {
    {
        auto database = boardDatabaseAt("v11_indexes");
        addCard(*database, "A", inboxId(*database), "a", 0, 1234.5);
    }
    DatabaseManager manager(false);
    EXPECT_EQ(queryTexts(manager.dbQueue(), "SELECT CAST(updatedAt AS TEXT) FROM cards"), QStringList{"1234.5"});
    EXPECT_EQ(queryTexts(manager.dbQueue(), "SELECT DISTINCT CAST(updatedAt AS TEXT) FROM columns"), QStringList{"0.0"});
}

// Of the columns sharing a title, the one with the most cards survives and takes over the cards of
// the others. For Backlog that is B4 with 5 cards over B1 with 3, although B1 comes first.
TEST(MigrationDedupColumns, MergesColumnsOfEqualTitleIntoTheFullestOne) {
    auto database = boardDatabaseAt("v12_sync_tables");
    exec(*database, "DELETE FROM columns");
    // Titles match exactly, so "backlog" is no duplicate of "Backlog". T2 and T3 tie with one card
    // each, and T2, with the lower position, is the one kept. Card ids append a counter to the
    // column id, so B10 is the first card of B1.
    const std::vector<std::tuple<QString, QString, int, int>> columns = {
        // id, title, position, cards
        {"B1", "Backlog", 1, 3}, {"B4", "Backlog", 4, 5}, {"b5", "backlog", 5, 0}, {"T2", "Todo", 2, 1},
        {"T3", "Todo", 3, 1},    {"T6", "Todo", 6, 0},    {"X7", "Other", 7, 2},
    };
    for (const auto& [id, title, position, cards] : columns) {
        exec(*database, "INSERT INTO columns (id, title, position, createdAt) VALUES (?, ?, ?, 0)",
             {id, title, position});
        for (int i = 0; i < cards; ++i)
            addCard(*database, id + QString::number(i), id, "card", i * 10, i);
    }

    // Stops here because a later migration renumbers cards, which would hide the positions the
    // move leaves behind.
    migrateThrough(*database, "v13_dedup_columns");

    EXPECT_EQ(queryTexts(*database, "SELECT id || '@' || position FROM columns ORDER BY position"),
              (QStringList{"T2@2", "B4@4", "b5@5", "X7@7"}));
    // Moved cards keep their positions; renumbering comes later.
    EXPECT_EQ(queryTexts(*database, "SELECT id || '@' || position FROM cards WHERE columnId = 'B4' ORDER BY id"),
              (QStringList{"B10@0", "B11@10", "B12@20", "B40@0", "B41@10", "B42@20", "B43@30", "B44@40"}));
    EXPECT_EQ(queryTexts(*database, "SELECT id FROM cards WHERE columnId = 'T2' ORDER BY id"),
              (QStringList{"T20", "T30"}));
    // The seeded counts add up to 3 + 5 + 0 + 1 + 1 + 0 + 2 = 12, so no card went away with its
    // column.
    EXPECT_EQ(queryInteger(*database, "SELECT COUNT(*) FROM cards"), 12);
}

// Both conditions must hold: the title is exactly "Done" and the type is still standard. Column 2
// fails on letter case, and column 3 keeps its review type in spite of its title.
TEST(MigrationBackfillDoneColumnType, TypesOnlyTheStandardColumnTitledDone) {
    auto database = boardDatabaseAt("v14_file_shares");
    exec(*database, "DELETE FROM columns");
    exec(*database, "INSERT INTO columns (id, title, position, createdAt, type) VALUES "
                    "('1', 'Done', 0, 0, 'standard'), ('2', 'done', 1, 0, 'standard'), "
                    "('3', 'Done', 2, 0, 'review'), ('4', 'Shipped', 3, 0, 'standard')");
    migrateThrough(*database, "v15_backfill_done_column_type");
    EXPECT_EQ(queryTexts(*database, "SELECT type FROM columns ORDER BY id"),
              (QStringList{"done", "standard", "review", "standard"}));
}

// Cards are ordered by old position, then createdAt, then id, and each column counts from 0 on its
// own. In the inbox three cards share position 0: the two created at 10 come before "late" at 20,
// and a-early precedes b-early by id although it was inserted after it. "far" stays last for its
// position 5, even as the oldest card, and -3 and 9 in the other column become 0 and 1.
TEST(MigrationResequenceCardPositions, NumbersEveryColumnFromZeroInCardOrder) {
    {
        auto database = boardDatabaseAt("v16_card_events");
        const QStringList columnIds = queryTexts(*database, "SELECT id FROM columns ORDER BY position");
        const QString inbox = columnIds[0];
        const QString other = columnIds[1];
        addCard(*database, "late", inbox, "a", 0, 20);
        addCard(*database, "b-early", inbox, "b", 0, 10);
        addCard(*database, "a-early", inbox, "c", 0, 10);
        addCard(*database, "far", inbox, "d", 5, 1);
        addCard(*database, "x", other, "e", -3, 0);
        addCard(*database, "y", other, "f", 9, 0);
    }
    DatabaseManager manager(false);
    EXPECT_EQ(queryTexts(manager.dbQueue(),
                         "SELECT c.id || '@' || c.position FROM cards c JOIN columns col ON col.id = c.columnId "
                         "ORDER BY col.position, c.position"),
              (QStringList{"a-early@0", "b-early@1", "late@2", "far@3", "x@0", "y@1"}));
}

// The default columns are removed early, at v2, so all later migrations run over an empty table.
// None of them may depend on a row being there or put the defaults back, and all 17 must end up
// recorded.
TEST(MigrationColumnType, EmptyColumnsTableStillMigrates) {
    {
        auto database = db::Database::open(DatabaseManager::databasePath());
        migrateThrough(*database, "v2_card_source_context");
        exec(*database, "DELETE FROM columns");
    }
    DatabaseManager manager(false);
    EXPECT_EQ(queryInteger(manager.dbQueue(), "SELECT COUNT(*) FROM columns"), 0);
    EXPECT_EQ(manager.dbQueue().appliedMigrations().size(), 17);
}
