/*
 * Exercises the file index and the links between files and cards, as stored and read back by
 * DatabaseManager on an in-memory board. Cards go in through raw SQL, while files and links mostly
 * go through the manager; results are checked with its fetch methods or by reading card_files
 * directly. The fixture replaces the clock with a number the tests can set, which makes link times
 * exact. Foreign keys shape the order of setup: a card needs a column, and a link needs both its
 * card and its file.
 */
#include "BoardDatabaseFixture.h"
#include "QueryTestHelpers.h"

#include "model/DatabaseManager.h"

#include "db/RecordNotFound.h"
#include "db/SqlError.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The title also makes the relative path, so fileEntry("F1", "Plan") is looked up as folder
// "/notes" and path "Plan.md". Entries in one folder need different titles to have different
// paths.
FileEntry fileEntry(const QString& id, const QString& title, const QString& folder = "/notes") {
    return FileEntry{id, folder, title + ".md", title, std::nullopt, 10, 20};
}

class FileQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // Column ids are generated anew for each database, so a card's columnId has to be read
        // here rather than written as a constant.
        inbox = queryTexts(database, "SELECT id FROM columns ORDER BY position LIMIT 1").value(0);
        // The source reads the member at each call, so a test that changes now moves the clock for
        // the next link without installing anything again.
        Clock::setSourceForTesting([this] { return now; });
    }
    // The installed source holds a pointer to this fixture, so it must be gone before the fixture
    // is destroyed.
    void TearDown() override { Clock::setSourceForTesting({}); }

    void addCard(const QString& id, qint64 position = 0) {
        exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES (?, ?, ?, ?, 1)",
             {id, inbox, "Card " + id, position});
    }

    // SQLite turns the real linkedAt into text with its decimal part, so a source link made at
    // 1000 reads "1000.0/1". Card and file id form the primary key, so there is at most one row,
    // and "none" stands for no row.
    QString linkRow(const QString& cardId, const QString& fileId) {
        return queryTexts(
                   database,
                   "SELECT linkedAt || '/' || isSource FROM card_files WHERE cardId = ? AND fileId = ?",
                   {cardId, fileId})
            .value(0, "none");
    }

    double now = 1000;
    DatabaseManager manager{true};
    // Refers into manager, so it must stay declared after it: members are initialised in the order
    // of declaration.
    db::Database& database = manager.dbQueue();
    QString inbox;
};

} // namespace

TEST_F(FileQueries, FileEntriesAreStoredReadUpdatedAndDeleted) {
    EXPECT_EQ(manager.countFiles(), 0);
    FileEntry plan = fileEntry("F1", "Plan");
    plan.contentHash = "abc";
    manager.insertFileEntry(plan);
    manager.insertFileEntry(fileEntry("F2", "Other", "/elsewhere"));
    EXPECT_EQ(manager.countFiles(), 2);
    EXPECT_EQ(manager.fetchFile("/notes", "Plan.md"), plan);
    // The lookup is case-sensitive, also for the file name.
    EXPECT_EQ(manager.fetchFile("/notes", "plan.md"), std::nullopt);
    EXPECT_EQ(manager.fetchFiles("/notes"), QList<FileEntry>{plan});
    EXPECT_TRUE(manager.fetchFiles("/notes/").isEmpty()); // paths compare exactly
    EXPECT_EQ(manager.fetchAllFiles().size(), 2);

    // The path Taken.md is new, so the clash comes from the id alone: inserting does not replace
    // an existing entry.
    EXPECT_THROW(manager.insertFileEntry(fileEntry("F1", "Taken")), db::SqlError);

    plan.title = "Plan v2";
    // Going from "abc" to no hash shows that an update clears the stored value instead of skipping
    // absent fields. The fraction in 99.5 would be lost if times were cut to whole seconds.
    plan.contentHash = std::nullopt;
    plan.lastModified = 99.5;
    manager.updateFileEntry(plan);
    EXPECT_EQ(manager.fetchFile("/notes", "Plan.md"), plan);

    // An SQL update that matches no row is no error to SQLite, so the manager has to report the
    // unknown id itself, with its own exception type.
    EXPECT_THROW(manager.updateFileEntry(fileEntry("F9", "Nowhere")), db::RecordNotFound);
    EXPECT_EQ(manager.countFiles(), 2); // the failed update inserted nothing

    manager.deleteFileEntry("F1");
    manager.deleteFileEntry("F1"); // a missing id is no error
    EXPECT_EQ(fieldTexts(manager.fetchAllFiles(), &FileEntry::title), QStringList{"Other"});
}

TEST_F(FileQueries, LinkingAgainKeepsTheFirstLinkTimeAndTheLargerSourceFlag) {
    struct Case {
        const char* name;
        std::vector<bool> links; // isSource of each link, one second apart
        QString expected;        // linkedAt/isSource afterwards
    };
    const Case cases[] = {
        {"ordinary", {false}, "1000.0/0"},
        {"ordinary then source", {false, true}, "1000.0/1"},
        {"source then ordinary", {true, false}, "1000.0/1"},
        {"ordinary, source, ordinary", {false, true, false}, "1000.0/1"},
        {"ordinary twice", {false, false}, "1000.0/0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The two declarations are evaluated in turn, so both ids get the same number and n grows
        // afterwards: C0 with F0, then C1 with F1. A pair of its own keeps each case free of the
        // links of the others.
        const QString cardId = QString("C%1").arg(n), fileId = QString("F%1").arg(n++);
        addCard(cardId);
        manager.insertFileEntry(fileEntry(fileId, fileId));
        // Each case starts at 1000 again. For {false, true, false} the links come at 1000, 1001
        // and 1002; the row must keep 1000 from the first and the flag 1 from the second, giving
        // "1000.0/1".
        now = 1000;
        for (bool isSource : c.links) {
            manager.linkFile(cardId, fileId, isSource);
            now += 1;
        }
        EXPECT_EQ(linkRow(cardId, fileId), c.expected) << c.name;
    }
}

TEST_F(FileQueries, LinkToAMissingFileFailsAndUnlinkOfAMissingPairIsNoError) {
    addCard("C");
    // The card exists, so the foreign key on fileId is what refuses the row. The count below shows
    // that no half-made link stays behind.
    EXPECT_THROW(manager.linkFile("C", "no-such-file", false), db::SqlError);
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM card_files"), 0);

    manager.insertFileEntry(fileEntry("F", "F"));
    manager.linkFile("C", "F", false);
    manager.unlinkFile("C", "F");
    // The pair is already gone, so this call finds nothing to delete and must still return
    // normally.
    manager.unlinkFile("C", "F");
    EXPECT_EQ(linkRow("C", "F"), "none");
}

TEST_F(FileQueries, LinkedFilesByCardAreOrderedByTitleAndDeletedFilesDropOut) {
    addCard("C");
    addCard("Lonely");
    // The titles go in as b, A, a, so the order A, a, b expected below cannot be the order of
    // insertion.
    for (const char* title : {"b", "A", "a"}) {
        manager.insertFileEntry(fileEntry(QString("F-") + title, title));
        manager.linkFile("C", QString("F-") + title, false);
    }
    auto byCard = manager.fetchLinkedFilesByCard();
    EXPECT_EQ(fieldTexts(byCard.value("C"), &FileEntry::title), (QStringList{"A", "a", "b"}));
    EXPECT_FALSE(byCard.contains("Lonely")); // no entry rather than an empty list
    EXPECT_EQ(manager.fetchLinkedFiles("C").size(), 3);
    EXPECT_TRUE(manager.fetchLinkedFiles("Lonely").isEmpty());

    // Links refer to file_index with ON DELETE CASCADE, so the file's link goes with it and
    // neither loader may return it.
    manager.deleteFileEntry("F-A");
    EXPECT_EQ(fieldTexts(manager.fetchLinkedFilesByCard().value("C"), &FileEntry::title),
              (QStringList{"a", "b"}));
    QStringList linked = fieldTexts(manager.fetchLinkedFiles("C"), &FileEntry::title);
    // Sorted here because this check is about which files are linked, not about the order in which
    // fetchLinkedFiles returns them.
    linked.sort();
    EXPECT_EQ(linked, (QStringList{"a", "b"}));
}

TEST_F(FileQueries, SourceFilesByCardHoldOnlySourceLinks) {
    addCard("Meeting");
    addCard("Manual");
    manager.insertFileEntry(fileEntry("T", "Transcript"));
    manager.insertFileEntry(fileEntry("N", "Notes"));
    manager.linkFile("Meeting", "T", true);
    manager.linkFile("Meeting", "N", false);
    manager.linkFile("Manual", "N", false);

    // Each card maps to a single file here, not to a list. Manual has just an ordinary link and so
    // gets no entry, and N must not take the place of T for Meeting.
    const auto sources = manager.fetchSourceFilesByCard();
    EXPECT_EQ(sources.size(), 1);
    EXPECT_EQ(sources.value("Meeting").id, "T");
}

TEST_F(FileQueries, LinkedCardsByFileCarryTheirTagsInCardPositionOrder) {
    EXPECT_TRUE(manager.fetchLinkedCardsByFile().isEmpty());

    // Late is both added and linked before Early, so finding Early first below has to come from
    // the positions 1 and 5.
    addCard("Late", 5);
    addCard("Early", 1);
    addCard("Unlinked", 0);
    exec(database, "INSERT INTO tags VALUES ('T1', 'one', '#111111', 1), ('T2', 'two', '#222222', 2)");
    // The tags are stored in reverse: T2 has position 1 and T1 position 0, so "one" must come
    // first when read.
    exec(database,
         "INSERT INTO card_tags (cardId, tagId, position) VALUES ('Early', 'T2', 1), ('Early', 'T1', 0)");
    manager.insertFileEntry(fileEntry("F", "F"));
    manager.insertFileEntry(fileEntry("G", "G"));
    manager.linkFile("Late", "F", false);
    manager.linkFile("Early", "F", false);
    manager.linkFile("Late", "G", false);

    const auto byFile = manager.fetchLinkedCardsByFile();
    // The keys are the files F and G. Late is listed under both, and Unlinked under neither.
    EXPECT_EQ(byFile.size(), 2);
    const QList<Card> cardsOfF = byFile.value("F");
    EXPECT_EQ(fieldTexts(cardsOfF, &Card::id), (QStringList{"Early", "Late"}));
    // Stops the test if the tags are missing, since the next lines index into the list.
    ASSERT_EQ(cardsOfF[0].tags.size(), 2);
    EXPECT_EQ(cardsOfF[0].tags[0].name, "one");
    EXPECT_EQ(cardsOfF[0].title, "Card Early");
    EXPECT_TRUE(cardsOfF[1].tags.isEmpty());
    EXPECT_EQ(fieldTexts(byFile.value("G"), &Card::id), QStringList{"Late"});
}

// Has more linked files than are meant to fit in one statement's bound parameters, so a loader
// that binds one parameter per file has to work in batches.
TEST_F(FileQueries, LinkedFilesOfACardBeyondTheParameterLimitAreAllRead) {
    limitBoundParameters(database);
    addCard("C");
    database.write([](db::Connection& conn) {
        for (int i = 0; i < 1200; ++i) {
            // Pads the number to four digits, giving F0000 to F1199, so each id is distinct and of
            // equal length.
            const QString id = QString("F%1").arg(i, 4, 10, QChar('0'));
            conn.execute("INSERT INTO file_index VALUES (?, '/n', ?, ?, NULL, 0, 0)", {id, id + ".md", id});
            conn.execute("INSERT INTO card_files (cardId, fileId, linkedAt) VALUES ('C', ?, 0)", {id});
        }
    });
    QStringList linked = fieldTexts(manager.fetchLinkedFiles("C"), &FileEntry::title);
    EXPECT_EQ(linked.size(), 1200);
    // The size alone could hide a fault at a batch border, where one file is read twice and
    // another left out. Still having 1200 after removing duplicates rules that out.
    linked.removeDuplicates();
    EXPECT_EQ(linked.size(), 1200);
}
