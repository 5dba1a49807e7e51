/*
 * Covers the tag palette and the tag queries of DatabaseManager: finding or creating tags by name,
 * linking them to files in order, filtering files by tags and removing tags without links. Most
 * tests set up files and tags through the fixture's helpers, call the manager, and compare ids or
 * rows read with SQL from the same database. Several of them force a failure to show that a write
 * takes effect as a whole or not at all. Two others cover the differing case rules of Qt and SQL,
 * and tag lists too long for one statement.
 */
#include "BoardDatabaseFixture.h"
#include "QueryTestHelpers.h"

#include "model/DatabaseManager.h"
#include "model/TagPalette.h"

#include "db/SqlError.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

class TagQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time makes the createdAt of new tags predictable; it is compared as the text
        // 500.0 below.
        Clock::setSourceForTesting([] { return 500.0; });
    }
    void TearDown() override { Clock::setSourceForTesting({}); }

    // The title also gives the file name, and it is the key the tag filter sorts by.
    void addFile(const QString& id, const QString& title) {
        manager.insertFileEntry(FileEntry{id, "/notes", title + ".md", title, std::nullopt, 0, 0});
    }
    // Writes the row directly so that the test picks the id, which findOrCreateTagIds would
    // otherwise generate. The colour and the time of 1 are compared again where a whole Tag is
    // checked.
    void addTag(const QString& id, const QString& name) {
        exec(database, "INSERT INTO tags (id, name, color, createdAt) VALUES (?, ?, '#000000', 1)",
             {id, name});
    }
    // "tagId@position" of the file's rows in tag order.
    QStringList fileTagRows(const QString& fileId) {
        return queryTexts(database,
                          "SELECT tagId || '@' || position FROM file_tags WHERE fileId = ? ORDER BY position",
                          {fileId});
    }

    // Ids of the files carrying every one of `tagIds`.
    QStringList taggedWithAll(const QStringList& tagIds) {
        return fieldTexts(manager.fetchFilesTaggedWithAll(tagIds), &FileEntry::id);
    }

    DatabaseManager manager{true};
    // Bound to the manager above, so the order of these two members matters.
    db::Database& database = manager.dbQueue();
};

} // namespace

TEST(TagPalette, ColourComesFromTheCodePointsOfTheLowerCasedName) {
    struct Case {
        QString name;
        QString colour;
    };
    // The expected colours fit the code point sum modulo the palette size of 10: 294 gives index
    // 4, 233 gives 3, 870 gives 0 and 128512 gives 2. Without lower-casing, ABC would sum to 198
    // and land on index 8. Adding the emoji's two UTF-16 units would make 112189, index 9.
    const Case cases[] = {
        {"abc", "#14b8a6"},                  // 97 + 98 + 99 = 294
        {"ABC", "#14b8a6"},                  // case does not matter
        {QString::fromUtf8("é"), "#10b981"}, // 233
        {QString::fromUtf8("É"), "#10b981"},
        {QString::fromUtf8("e\u0301"), "#ef4444"}, // 101 + 769: code points, not characters
        {QString::fromUtf8("😀"), "#eab308"},       // 128512, not the sum of its two UTF-16 units
        {"", "#ef4444"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagPaletteColor(c.name), c.colour) << c.name.toStdString();
    // The size and order of the palette are part of the result: changing either gives existing
    // names another colour.
    EXPECT_EQ(tagPalette().size(), 10);
    EXPECT_EQ(tagPalette().last(), "#6b7280");
}

TEST_F(TagQueries, FindOrCreateMakesOneTagPerNameWithoutRegardToCase) {
    EXPECT_TRUE(manager.findOrCreateTagIds({}).isEmpty());
    // Names made only of whitespace are dropped, so they neither create a tag nor yield an id.
    EXPECT_TRUE(manager.findOrCreateTagIds({"", "  \t", "\n"}).isEmpty());
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM tags"), 0);

    // Four names make two tags: outer whitespace is trimmed, inner runs shrink to one space, and
    // case is ignored. The first spelling, Work, is the one stored.
    const QStringList ids = manager.findOrCreateTagIds({"Work", "  work  ", "WORK", " Road \t map "});
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(queryTexts(database, "SELECT name || '|' || color || '|' || createdAt FROM tags WHERE id = ?",
                         {ids[0]}),
              QStringList{"Work|" + tagPaletteColor("work") + "|500.0"});
    EXPECT_EQ(queryTexts(database, "SELECT name FROM tags WHERE id = ?", {ids[1]}), QStringList{"Road map"});
    EXPECT_EQ(ids[0].toUpper(), ids[0]);

    // An existing tag keeps its name and colour; a later call finds it.
    exec(database, "UPDATE tags SET color = '#123456' WHERE id = ?", {ids[0]});
    // Ids come back in the order of the names asked for, not in the order the tags were created.
    EXPECT_EQ(manager.findOrCreateTagIds({"road MAP", "wORK"}), (QStringList{ids[1], ids[0]}));
    EXPECT_EQ(queryTexts(database, "SELECT name || '|' || color FROM tags WHERE id = ?", {ids[0]}),
              QStringList{"Work|#123456"});
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM tags"), 2);
}

TEST_F(TagQueries, NonAsciiCaseIsNotFoldedByTheLookup) {
    const QStringList first = manager.findOrCreateTagIds({QString::fromUtf8("Ärger")});
    // SQL's LOWER leaves Ä alone, so this is a tag of its own ...
    const QStringList second = manager.findOrCreateTagIds({QString::fromUtf8("ärger")});
    EXPECT_NE(first, second);
    // ... while within one call the two spellings are one name.
    EXPECT_EQ(manager.findOrCreateTagIds({QString::fromUtf8("ÄRGER"), QString::fromUtf8("ärger")}).size(), 1);
}

TEST_F(TagQueries, FindOrCreateStoresEveryNewTagOrNone) {
    // Lets a single name fail inside the database. Fresh is listed ahead of Boom, so the count of
    // zero below shows that a valid tag isn't left behind when a later one is refused.
    exec(database, "CREATE TRIGGER refuse BEFORE INSERT ON tags WHEN NEW.name = 'Boom' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(manager.findOrCreateTagIds({"Fresh", "Boom"}), db::SqlError);
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM tags"), 0);

    // The same body inside a caller's write goes with that write.
    const QStringList ids = database.write([](db::Connection& conn) {
        // This overload works on the caller's connection, so tag creation can be combined with
        // other statements in a single write.
        return DatabaseManager::findOrCreateTagIds(conn, {"Fresh", "fresh"});
    });
    EXPECT_EQ(ids.size(), 1);
    EXPECT_EQ(queryTexts(database, "SELECT name FROM tags"), QStringList{"Fresh"});
}

TEST_F(TagQueries, FileTagsKeepTheirOrderThroughReplaceAddAndRemove) {
    addFile("F", "F");
    addFile("Bare", "Bare");
    for (const char* id : {"A", "B", "C", "D"})
        addTag(id, QString("tag ") + id);

    struct Case {
        const char* name;
        QStringList tagIds;
        QStringList rows;
    };
    // The cases run in turn on the same file, so each replace must also clear what the previous
    // one left. The empty list has to remove B and A.
    const Case cases[] = {
        {"in list order", {"C", "A", "B"}, {"C@0", "A@1", "B@2"}},
        {"a repeated id counts once, first place kept", {"B", "A", "B", "A"}, {"B@0", "A@1"}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        manager.replaceFileTags("F", c.tagIds);
        EXPECT_EQ(fileTagRows("F"), c.rows) << c.name;
    }

    manager.replaceFileTags("F", {"A", "B", "C"});
    manager.removeFileTag("F", "B");
    EXPECT_EQ(fileTagRows("F"), (QStringList{"A@0", "C@2"})); // the gap stays
    manager.addFileTag("F", "A");                             // exists: unchanged
    // A new tag goes one past the highest position, here 2 + 1 = 3. Counting the rows would give
    // 2, the place C already holds.
    manager.addFileTag("F", "D");
    EXPECT_EQ(fileTagRows("F"), (QStringList{"A@0", "C@2", "D@3"}));
    manager.addFileTag("Bare", "B");
    EXPECT_EQ(fileTagRows("Bare"), QStringList{"B@0"});

    EXPECT_EQ(fieldTexts(manager.fetchTags("F"), &Tag::name), (QStringList{"tag A", "tag C", "tag D"}));
    // An unknown file id gives an empty list, not an error.
    EXPECT_TRUE(manager.fetchTags("nobody").isEmpty());
    const auto byFile = manager.fetchTagsByFile();
    EXPECT_EQ(byFile.size(), 2);
    EXPECT_EQ(fieldTexts(byFile.value("F"), &Tag::name), (QStringList{"tag A", "tag C", "tag D"}));
    EXPECT_EQ(byFile.value("Bare").value(0), (Tag{"B", "tag B", "#000000", 1}));
}

TEST_F(TagQueries, FailedReplaceKeepsTheOldTags) {
    addFile("F", "F");
    addTag("A", "a");
    manager.replaceFileTags("F", {"A"});
    EXPECT_THROW(manager.replaceFileTags("F", {"no-such-tag"}), db::SqlError); // foreign key
    // The replacement is one unit: when a new row is refused, the old rows stay with their
    // positions.
    EXPECT_EQ(fileTagRows("F"), QStringList{"A@0"});
}

TEST_F(TagQueries, FilterReturnsFilesCarryingEveryTagByLowerCasedTitle) {
    // Title order is F2, F1, F3, which differs from both id and insertion order, so the sorting is
    // really tested.
    addFile("F1", "beta");
    addFile("F2", "Alpha");
    addFile("F3", "gamma");
    addFile("F4", "untagged");
    for (const char* id : {"A", "B", "C"})
        addTag(id, id);
    manager.replaceFileTags("F1", {"A", "B"});
    manager.replaceFileTags("F2", {"B", "A", "C"});
    manager.replaceFileTags("F3", {"A"});

    struct Case {
        QStringList tagIds;
        QStringList files;
    };
    // For A, A a file has one matching row but the list has two entries, so matches must be
    // compared with the number of distinct ids. An id that doesn't exist can't be carried by a
    // file, so it empties the result.
    const Case cases[] = {
        {{"A"}, {"F2", "F1", "F3"}},     {{"A", "B"}, {"F2", "F1"}},
        {{"B", "A", "C"}, {"F2"}},       {{"A", "A"}, {"F2", "F1", "F3"}}, // a repeat counts once
        {{"A", "B", "A"}, {"F2", "F1"}}, {{"A", "missing"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taggedWithAll(c.tagIds), c.files) << c.tagIds.join(',').toStdString();

    // An empty tag list filters nothing, so even the untagged F4 is returned. Sorting here limits
    // the check to which files are present.
    QStringList all = taggedWithAll({});
    all.sort();
    EXPECT_EQ(all, (QStringList{"F1", "F2", "F3", "F4"}));
}

TEST_F(TagQueries, FilterBeyondTheParameterLimitStillMeansAnd) {
    limitBoundParameters(database);
    QStringList tagIds;
    for (int i = 0; i < 1200; ++i)
        tagIds << QString("T%1").arg(i, 4, 10, QChar('0'));
    // The titles start with a, b and c to fix the expected order: AllButLast, Every, FirstChunk.
    addFile("Every", "b every");
    addFile("AllButLast", "a all but the last");
    addFile("FirstChunk", "c first chunk only");
    database.write([&](db::Connection& conn) {
        for (const QString& id : tagIds)
            conn.execute("INSERT INTO tags VALUES (?, ?, '#000000', 0)", {id, id});
        // Links a file to the first count tags, so each file carries a prefix of the list.
        auto link = [&](const QString& fileId, qsizetype count) {
            for (qsizetype i = 0; i < count; ++i)
                conn.execute("INSERT INTO file_tags (fileId, tagId, position) VALUES (?, ?, ?)",
                             {fileId, tagIds[i], qint64(i)});
        };
        link("Every", tagIds.size());
        // Lacks only T1199. It would slip through if the results of partial queries were joined
        // with OR, or if the end of the list were ignored.
        link("AllButLast", tagIds.size() - 1);
        link("FirstChunk", 500);
    });

    EXPECT_EQ(taggedWithAll(tagIds), QStringList{"Every"});
    // Repeats across the whole list count once.
    EXPECT_EQ(taggedWithAll(tagIds + tagIds.mid(0, 600)), QStringList{"Every"});
    // Without T1199 in the list, AllButLast qualifies as well.
    EXPECT_EQ(taggedWithAll(tagIds.mid(0, 1199)), (QStringList{"AllButLast", "Every"}));
    EXPECT_EQ(taggedWithAll(tagIds.mid(0, 500)), (QStringList{"AllButLast", "Every", "FirstChunk"}));
}

TEST_F(TagQueries, OrphanTagsGoAndUsedOnesStay) {
    // The card needs a column to belong to, so the test borrows one that a new database already
    // holds.
    const QString column = queryTexts(database, "SELECT id FROM columns LIMIT 1").value(0);
    exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES ('C', ?, 'c', 0, 0)",
         {column});
    addFile("F", "F");
    for (const char* id : {"CardOnly", "FileOnly", "Both", "Unused"})
        addTag(id, id);
    // A tag is an orphan only when neither card_tags nor file_tags refers to it. CardOnly and
    // FileOnly would be lost if just one of the tables were looked at.
    exec(database,
         "INSERT INTO card_tags (cardId, tagId, position) VALUES ('C', 'CardOnly', 0), ('C', 'Both', 1)");
    manager.replaceFileTags("F", {"FileOnly", "Both"});

    manager.deleteOrphanTags();
    EXPECT_EQ(queryTexts(database, "SELECT id FROM tags ORDER BY id"),
              (QStringList{"Both", "CardOnly", "FileOnly"}));
}
