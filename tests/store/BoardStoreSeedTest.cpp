/*
 * Checks what seeding puts on a board the first time, and when it must do nothing. Each test gets
 * a store from loaded(), which may alter the database before the load, then calls seed() and
 * compares database rows, note files, published maps and the stored flag. Loading comes first
 * because the cards are placed by the columns the board holds. The flag and folder settings live
 * in Defaults::standard(), outside any store, so they carry over to the next store until reset()
 * removes them.
 */
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include "account/FakeKeychain.h"
#include "account/SyncEngine.h"
#include "account/UserSession.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/SyncEngineAdapter.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vantle;
using namespace vantle::test;

namespace {

// The half second is exact in a double, so the EXPECT_EQ checks on timestamps need no tolerance
// and would notice a time cut to whole seconds.
constexpr double kSeedNow = 1'750'000'000.5;
const QString kSeeded = QString::fromLatin1(BoardStore::firstTimeCardsSeededKey);
const QString kOnboarded = QString::fromLatin1(BoardStore::onboardingCompletedKey);

// Keeps the order of the list, so comparisons against it check order as well as membership.
QStringList cardIds(const QList<Card>& cards) {
    QStringList ids;
    for (const Card& card : cards)
        ids << card.id;
    return ids;
}

QString columnTitle(const BoardStore& store, const QString& id) {
    for (const Column& column : store.columns()) {
        if (column.id == id)
            return column.title;
    }
    return QStringLiteral("<none>");
}

// (card id, file id, isSource) of every link.
QList<std::tuple<QString, QString, qint64>> links(DatabaseManager& db) {
    // Reads the table itself, so the links are checked apart from the store's published maps.
    // Sorting by cardId makes row i belong to seed i, whatever the insert order.
    return db.dbQueue().read([](db::Connection& conn) {
        QList<std::tuple<QString, QString, qint64>> rows;
        for (const db::Row& row :
             conn.query(QStringLiteral("SELECT cardId, fileId, isSource FROM card_files ORDER BY cardId")))
            rows << std::tuple(row.text("cardId"), row.text("fileId"), row.integer("isSource"));
        return rows;
    });
}

class BoardStoreSeed : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any store exists, so cards and index rows made during a test carry exactly
        // kSeedNow.
        Clock::setSourceForTesting([] { return kSeedNow; });
        reset();
    }
    // The clock source is shared by the whole process; without this the fixed time would reach
    // tests that run later.
    void TearDown() override { Clock::setSourceForTesting({}); }

    // For tables of cases within one test.
    static void reset() {
        // Removes settings only. Note files and an on-disk database stay, so a case that needs an
        // untouched folder has to choose its own.
        for (const QString& key : {kSeeded, kOnboarded, QString::fromLatin1(FolderManager::standardKey)})
            Defaults::standard().remove(key);
    }

    // A store after its load, with `prepare` run on its database first.
    static std::unique_ptr<BoardStore> loaded(bool inMemory = true,
                                              const std::function<void(BoardStore&)>& prepare = {}) {
        auto store = std::make_unique<BoardStore>(inMemory, quietServices());
        // Runs before the load so that the board is built from the altered tables; columns renamed
        // or deleted here are what seeding later sees.
        if (prepare)
            prepare(*store);
        // Blocks until the load has finished, so callers can use columns and folders at once.
        QCoro::waitFor(store->loadBoard());
        return store;
    }

    // Without a user id the card ids take "local" in its place, as in seed-local-0.
    static void seed(BoardStore& store, const std::optional<QString>& userId = std::nullopt) {
        store.seedFirstTimeCards(userId, Defaults::standard());
    }

    // A flag that was never written counts as not seeded.
    static bool seededFlag() { return Defaults::standard().boolValue(kSeeded).value_or(false); }
};

} // namespace

// A new installation: the three cards in their columns with their tags, the
// three files with their frontmatter in Documents/vantle, their index rows
// and links; the next start seeds nothing, even with a seed card deleted.
TEST_F(BoardStoreSeed, FreshInstallationGetsTheSeedOnceOnly) {
    // On disk, because the second half of the test opens another store on the same data; an
    // in-memory database would vanish with the first store.
    auto store = loaded(false);
    const QString notes = FolderManager::defaultFolderPath();
    // The files are looked for in this folder below. With no folder registered, value(0) yields a
    // default entry and the assertion fails instead of reading out of range.
    ASSERT_EQ(store->folderManager().folders().value(0).path, notes);
    seed(*store);

    const struct {
        QString id;
        QString column;
        // Counted within each column: seeds 1 and 2 both go to In Progress, so they get 0 and 1,
        // while seed 0 starts This Week at 0.
        qint64 position;
        QString tag;
        QString color;
    } expected[] = {
        {"seed-local-0", "This Week", 0, "claude", "#60a5fa"},
        {"seed-local-1", "In Progress", 0, "context", "#fb923c"},
        {"seed-local-2", "In Progress", 1, "granola", "#34d399"},
    };
    // Titles and texts are compared with the store's own list; ids, places, tags and colours are
    // spelled out above, so a change to those fails here.
    const QList<BoardStore::FirstTimeSeed>& seeds = BoardStore::firstTimeSeeds();
    ASSERT_EQ(seeds.size(), 3);
    QStringList fileIds;
    for (int i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        const BoardStore::FirstTimeSeed& s = seeds[i];
        SCOPED_TRACE(e.id.toStdString());

        const std::optional<Card> card = store->db().fetchCard(e.id);
        ASSERT_TRUE(card);
        EXPECT_EQ(columnTitle(*store, card->columnId), e.column);
        EXPECT_EQ(card->position, e.position);
        EXPECT_EQ(card->title, s.title);
        EXPECT_EQ(card->description, s.description);
        EXPECT_EQ(card->source, CardSource::manual);
        EXPECT_EQ(card->cardType, CardType::task);
        EXPECT_FALSE(card->isDone);
        EXPECT_EQ(card->createdAt, kSeedNow);
        // True as soon as one of the four optionals holds a value, so this demands that all of
        // them are unset.
        EXPECT_FALSE(card->context || card->priority || card->dueDate || card->sourceId);
        ASSERT_EQ(card->tags.size(), 1);
        EXPECT_EQ(card->tags[0].name, e.tag);
        EXPECT_EQ(card->tags[0].color, e.color);
        // Seeding leaves no history on the card, unlike a change that records an event.
        EXPECT_TRUE(store->db().fetchEvents(e.id).isEmpty());

        const QByteArray text = readFile(notes + u'/' + s.filename);
        // For seed 0 the file begins with the frontmatter naming the tag claude, then one blank
        // line, then the body, which opens with the title as a heading.
        EXPECT_EQ(text, ("---\ntags:\n  - " + e.tag + "\n---\n\n" + s.fileBody).toUtf8());
        EXPECT_TRUE(s.fileBody.startsWith(QStringLiteral("# ") + s.fileTitle + u'\n'));
        const std::optional<FileEntry> entry = store->db().fetchFile(notes, s.filename);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->title, s.fileTitle);
        EXPECT_FALSE(entry->contentHash);
        EXPECT_EQ(entry->createdAt, kSeedNow);
        EXPECT_EQ(entry->lastModified, kSeedNow);
        // The ids are not known beforehand, so they are collected here for the link check after
        // the loop.
        fileIds << entry->id;

        // Published at once, links included.
        const std::optional<BoardStore::CardLocation> location = store->findCard(e.id);
        // No reload is awaited between seed() and these lookups, so the store's maps must already
        // be up to date when it returns.
        ASSERT_TRUE(location);
        EXPECT_EQ(location->columnId, card->columnId);
        EXPECT_EQ(store->linkedFilesByCard().value(e.id), QList<FileEntry>{*entry});
        EXPECT_EQ(cardIds(store->linkedCardsByFile().value(entry->id)), QStringList{e.id});
    }
    EXPECT_EQ(links(store->db()), (QList<std::tuple<QString, QString, qint64>>{
                                      {"seed-local-0", fileIds[0], 0},
                                      {"seed-local-1", fileIds[1], 0},
                                      {"seed-local-2", fileIds[2], 0},
                                  }));
    EXPECT_EQ(store->db().fetchAllFiles().size(), 3);
    EXPECT_EQ(store->allCards().size(), 3);
    // Columns that received no card need an entry too, with an empty list.
    for (const Column& column : store->columns())
        EXPECT_TRUE(store->cardsByColumn().contains(column.id)) << column.title.toStdString();
    EXPECT_TRUE(syncRows(store->db()).isEmpty()); // no engine
    EXPECT_TRUE(seededFlag());

    // The next start.
    store->db().deleteCard(QStringLiteral("seed-local-0"));
    // Closes the first store before the database is opened again. reset() is not called, so the
    // flag from the first run is still set.
    store.reset();
    store = loaded(false);
    seed(*store);
    // Seed 0 is not made anew. Its link row went with the card, leaving two, while its file's
    // index row remains, leaving three.
    EXPECT_EQ(cardIds(store->allCards()), (QStringList{"seed-local-1", "seed-local-2"}));
    EXPECT_EQ(store->db().fetchAllFiles().size(), 3);
    EXPECT_EQ(links(store->db()).size(), 2);
}

// Only the card inserts are queued, through the engine, while sync is on.
TEST_F(BoardStoreSeed, SeedCardsAreQueuedForSyncOnlyWhileSyncIsOn) {
    for (const bool syncOn : {true, false}) {
        SCOPED_TRACE(syncOn);
        reset();
        auto store = loaded();
        FakeKeychain keychain;
        UserSession session(KeychainStore(keychain), Defaults::standard());
        session.setSyncEnabled(syncOn);
        SyncEngine engine(store->sharedDb(), SyncHTTPClient{QStringLiteral("http://127.0.0.1:9")}, session);
        // Must come before seeding: the queue stays empty without an engine, as the previous test
        // shows.
        store->setSyncEngine(new SyncEngineAdapter(engine));
        seed(*store);

        const QList<SyncEventRecord> rows = syncRows(store->db());
        if (!syncOn) {
            // The engine is attached here as well, so it is the session's setting that keeps the
            // queue empty.
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].tableName, QStringLiteral("cards"));
            EXPECT_EQ(rows[i].operation, QStringLiteral("insert"));
            EXPECT_EQ(rows[i].rowId, QStringLiteral("seed-local-%1").arg(i));
            ASSERT_TRUE(rows[i].payload);
            // The payload is JSON text holding the card; its id has to agree with the row id
            // beside it.
            const QJsonObject payload = QJsonDocument::fromJson(rows[i].payload->toUtf8()).object();
            EXPECT_EQ(payload.value(QStringLiteral("id")).toString(), rows[i].rowId);
        }
    }
}

// Installations that must not be seeded: the flag is set, except on a board
// without columns, which is tried again at the next start.
TEST_F(BoardStoreSeed, GateLeavesTheBoardAlone) {
    const struct {
        const char* what;
        std::function<void(BoardStore&)> prepare;
        bool flagSet;
    } cases[] = {
        {"first run completed", [](BoardStore&) { Defaults::standard().setBool(kOnboarded, true); }, true},
        {"a seed card in other letter case",
         [](BoardStore& s) {
             // The upper-case prefix still counts as a seed card, so an earlier seeding is
             // recognised whatever the letter case of its ids.
             s.db().insertCard(makeCard(QStringLiteral("SEED-old-0"), s.db().firstStandardColumnId().value()));
         },
         true},
        {"only the Inbox and Done",
         [](BoardStore& s) { execute(s.db(), QStringLiteral("DELETE FROM columns WHERE type = 'standard'")); }, true},
        {"no columns", [](BoardStore& s) { execute(s.db(), QStringLiteral("DELETE FROM columns")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        auto store = loaded(true, c.prepare);
        // One in the case that inserts SEED-old-0, so the count is compared with its earlier
        // value, not with zero.
        const qsizetype cardsBefore = store->allCards().size();
        seed(*store);
        EXPECT_EQ(store->allCards().size(), cardsBefore);
        EXPECT_TRUE(store->db().fetchAllFiles().isEmpty());
        EXPECT_FALSE(QFile::exists(FolderManager::defaultFolderPath() + QStringLiteral("/how-task-context-works.md")));
        EXPECT_EQ(seededFlag(), c.flagSet);
    }
}

// An id is "seed-", at most eight characters of the user id, "-" and the seed's index: abcdefghij
// gives seed-abcdefgh-0 and abc gives seed-abc-0. An empty user id is not the same as none: it
// gives seed--0, not seed-local-0.
TEST_F(BoardStoreSeed, IdsFollowTheUserAndCardsTheColumnTitles) {
    const struct {
        const char* what;
        std::optional<QString> userId;
        std::function<void(BoardStore&)> prepare;
        QString prefix;
        QStringList columns; // of seeds 0, 1 and 2
    } cases[] = {
        {"long user id", QStringLiteral("abcdefghij"), {}, "seed-abcdefgh-", {"This Week", "In Progress", "In Progress"}},
        {"short user id", QStringLiteral("abc"), {}, "seed-abc-", {"This Week", "In Progress", "In Progress"}},
        {"empty user id", QString(), {}, "seed--", {"This Week", "In Progress", "In Progress"}},
        {"To Do before This Week and a review column", std::nullopt,
         [](BoardStore& s) {
             // Makes room at position 1, so To Do stands before This Week and takes seed 0. Seed 2
             // prefers the review column added below, while seed 1 stays in In Progress.
             execute(s.db(), QStringLiteral("UPDATE columns SET position = position + 1 WHERE position >= 1"));
             s.db().insertColumn(Column{QStringLiteral("todo"), QStringLiteral("To Do"), 1, ColumnType::standard, 1});
             s.db().insertColumn(Column{QStringLiteral("rev"), QStringLiteral("Review"), 9, ColumnType::review, 1});
         },
         "seed-local-", {"To Do", "In Progress", "Review"}},
        {"no title matches", std::nullopt,
         [](BoardStore& s) {
             // With both titles gone, all three seeds fall back to the same column, the former
             // This Week, and none goes to Doing.
             execute(s.db(), QStringLiteral("UPDATE columns SET title = 'Later' WHERE title = 'This Week'"));
             execute(s.db(), QStringLiteral("UPDATE columns SET title = 'Doing' WHERE title = 'In Progress'"));
         },
         "seed-local-", {"Later", "Later", "Later"}},
        {"progress in any letter case", std::nullopt,
         [](BoardStore& s) {
             execute(s.db(), QStringLiteral("UPDATE columns SET title = 'WORK IN PROGRESS' WHERE title = 'In Progress'"));
         },
         "seed-local-", {"This Week", "WORK IN PROGRESS", "WORK IN PROGRESS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        auto store = loaded(true, c.prepare);
        seed(*store, c.userId);
        QStringList columns;
        for (int i = 0; i < 3; ++i) {
            const std::optional<Card> card = store->db().fetchCard(c.prefix + QString::number(i));
            // A wrong prefix shows as "<no card>" in the compared list, so all three seeds are
            // reported together.
            columns << (card ? columnTitle(*store, card->columnId) : QStringLiteral("<no card>"));
        }
        EXPECT_EQ(columns, c.columns);
    }
}

// The first registered folder receives the files; a file already there keeps
// its text and is linked through its index entry, or a new one; a tag that
// exists in other letter case keeps its own colour.
TEST_F(BoardStoreSeed, ExistingFilesAndTagsAreKept) {
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed);
        reset();
        // A folder for each pass, since reset() leaves files on disk and the second pass would
        // otherwise find those seeded by the first.
        const QString notes = sandboxRoot() + (indexed ? QStringLiteral("/mine-indexed") : QStringLiteral("/mine"));
        const QString existing = notes + QStringLiteral("/how-task-context-works.md");
        writeFile(existing, "my own notes\n");
        auto store = loaded(true, [&](BoardStore& s) {
            // Registration order matters: the files must land in the first folder, not in the
            // second.
            s.folderManager().registerFolder(notes);
            s.folderManager().registerFolder(sandboxRoot() + QStringLiteral("/second"));
            if (indexed) {
                s.db().insertFileEntry(FileEntry{QStringLiteral("E1"), notes, QStringLiteral("how-task-context-works.md"),
                                                 QStringLiteral("Mine"), QStringLiteral("h"), 5, 5});
            }
        });
        // After the load, which removes unused tags.
        store->db().findOrCreateTagIds({QStringLiteral("Claude")});
        // A colour no seed uses, so the check below can tell a kept tag from one given the seed's
        // #60a5fa.
        execute(store->db(), QStringLiteral("UPDATE tags SET color = '#000000'"));
        seed(*store);

        EXPECT_EQ(readFile(existing), "my own notes\n");
        EXPECT_TRUE(QFile::exists(notes + QStringLiteral("/getting-started-with-granola.md")));
        const std::optional<FileEntry> entry = store->db().fetchFile(notes, QStringLiteral("how-task-context-works.md"));
        ASSERT_TRUE(entry);
        // Compares two booleans: the entry is E1 exactly when it was indexed beforehand, otherwise
        // a row with another id was added.
        EXPECT_EQ(entry->id == QStringLiteral("E1"), indexed);
        // A new index row takes the seed's title, although the file kept its own text, which has
        // no such heading.
        EXPECT_EQ(entry->title, indexed ? QStringLiteral("Mine") : QStringLiteral("How task context works"));
        EXPECT_EQ(store->linkedFilesByCard().value(QStringLiteral("seed-local-1")), QList<FileEntry>{*entry});

        const Tag tag = store->db().fetchCard(QStringLiteral("seed-local-0"))->tags.value(0);
        EXPECT_EQ(tag.name, QStringLiteral("Claude"));
        EXPECT_EQ(tag.color, QStringLiteral("#000000"));
        // The frontmatter keeps the seed's spelling, claude, even though the card shares the
        // existing tag Claude.
        EXPECT_TRUE(readFile(notes + QStringLiteral("/getting-started-with-claude.md")).startsWith("---\ntags:\n  - claude\n---\n\n"));
    }
}

// A card that cannot be written ends only its own seed, with a log line.
TEST_F(BoardStoreSeed, OneFailedSeedLeavesTheOthers) {
    auto store = loaded(true, [](BoardStore& s) {
        // The trigger aborts the insert of this one id, and its message travels with the error
        // into the log line checked below.
        execute(s.db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON cards WHEN NEW.id = 'seed-local-1' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // Started after the load, so the captured text comes from seeding alone.
    testing::internal::CaptureStdout();
    seed(*store);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("[seed-cards] failed to insert seed-local-1: "), std::string::npos) << output;
    EXPECT_NE(output.find("refused"), std::string::npos) << output;
    EXPECT_EQ(cardIds(store->allCards()), (QStringList{"seed-local-0", "seed-local-2"}));
    // The seed ends at its card: neither a note file nor an index row is left behind for it, hence
    // two entries below.
    EXPECT_FALSE(QFile::exists(FolderManager::defaultFolderPath() + QStringLiteral("/how-task-context-works.md")));
    EXPECT_EQ(store->db().fetchAllFiles().size(), 2);
    // Set despite the failure, so the next start does not try the missing seed again.
    EXPECT_TRUE(seededFlag());
}
