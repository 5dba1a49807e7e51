/*
 * Checks how DatabaseManager opens, creates and migrates the board database. Constructed with
 * false it works on the file at databasePath(), with true in memory. Some tests compare a new
 * database with the full expected schema; others prepare a file first, by stopping at an earlier
 * migration, blocking one, or damaging the content, and then construct a manager on it. Managers
 * and databases sit in inner blocks so that they are closed before the same file is opened or
 * altered again.
 */
#include "BoardDatabaseFixture.h"

#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"

#include "db/SqlError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The order counts: the list is compared as a whole with what the runner reports, and the first 13
// entries are used as the state before v14. A new migration must be added at its place here, with
// its effects in kFinalSchema.
const QStringList kMigrationIds = {
    "v1_initial",
    "v2_card_source_context",
    "v3_column_type",
    "v4_task_notes",
    "v5_card_topic_key",
    "v6_card_attachments",
    "v7_file_index",
    "v8_migrate_notes_to_files",
    "v9_priority_tags_isSource",
    "v10_file_tags",
    "v11_indexes",
    "v12_sync_tables",
    "v13_dedup_columns",
    "v14_file_shares",
    "v15_backfill_done_column_type",
    "v16_card_events",
    "v17_resequence_card_positions",
};

// Tables with their columns (declared type, NOT NULL, default, primary-key
// place) and foreign keys, then every named index as its SQL text.
QString schemaDump(db::Database& database) {
    return database.read([](db::Connection& conn) {
        QStringList lines;
        // Sorting by name keeps the dump independent of the order in which migrations create
        // tables. SQLite's internal tables are left out.
        const auto tables = conn.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                       "ORDER BY name");
        for (const db::Row& table : tables) {
            const QString name = table.text("name");
            lines << "table " + name;
            for (const db::Row& c : conn.query("SELECT * FROM pragma_table_info(?) ORDER BY cid", {name})) {
                QString line = "  " + c.text("name") + " " + c.text("type");
                if (c.integer("notnull"))
                    line += " NOT NULL";
                // The default is given as SQL text, so a string keeps its quotes, as in DEFAULT
                // '[]'. NULL here means that the column declares no default.
                if (!c.isNull("dflt_value"))
                    line += " DEFAULT " + c.text("dflt_value");
                // pk is 0 outside the primary key and otherwise the place within it, counted from
                // 1. For card_files this gives PK1 on cardId and PK2 on fileId.
                if (c.integer("pk"))
                    line += " PK" + QString::number(c.integer("pk"));
                lines << line;
            }
            for (const db::Row& fk : conn.query("SELECT * FROM pragma_foreign_key_list(?) ORDER BY id, seq", {name})) {
                lines << "  FK " + fk.text("from") + " -> " + fk.text("table") + "(" + fk.text("to") +
                             ") ON DELETE " + fk.text("on_delete") + " ON UPDATE " + fk.text("on_update");
            }
        }
        // Indexes that SQLite makes by itself for primary keys and unique constraints have no SQL
        // text and are skipped.
        const auto indexes = conn.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                        "ORDER BY name");
        // Runs of white space become one blank, so line breaks in a migration's SQL do not affect
        // the comparison.
        for (const db::Row& index : indexes)
            lines << index.text("sql").simplified();
        return lines.join('\n');
    });
}

// Cuts the header line of the table and the lines after it that are indented by two blanks, ending
// at the next table or index. Each cut line must end in a newline, which holds because the index
// lines follow the last table. The name is escaped, so special characters in it match literally.
QString withoutTable(QString dump, const QString& table) {
    // The runner's own bookkeeping table is its business, not the board's.
    dump.remove(QRegularExpression("table " + QRegularExpression::escape(table) + "\\n(  [^\\n]*\\n)*"));
    return dump;
}

// Must match schemaDump character by character: tables by name, columns in table order, then
// indexes by name, with no newline at either end. The runner's own table is missing on purpose,
// since withoutTable removes it before the comparison.
const char* kFinalSchema = R"(table agent_sessions
  id TEXT PK1
  cardId TEXT NOT NULL
  sessionId TEXT NOT NULL
  createdAt DOUBLE NOT NULL
  FK cardId -> cards(id) ON DELETE CASCADE ON UPDATE NO ACTION
table card_events
  id TEXT PK1
  cardId TEXT NOT NULL
  kind TEXT NOT NULL
  actor TEXT NOT NULL
  detail TEXT
  createdAt DOUBLE NOT NULL
  FK cardId -> cards(id) ON DELETE CASCADE ON UPDATE NO ACTION
table card_files
  cardId TEXT NOT NULL PK1
  fileId TEXT NOT NULL PK2
  linkedAt DOUBLE NOT NULL
  isSource INTEGER NOT NULL DEFAULT 0
  FK fileId -> file_index(id) ON DELETE CASCADE ON UPDATE NO ACTION
  FK cardId -> cards(id) ON DELETE CASCADE ON UPDATE NO ACTION
table card_tags
  cardId TEXT NOT NULL PK1
  tagId TEXT NOT NULL PK2
  position INTEGER NOT NULL DEFAULT 0
  FK tagId -> tags(id) ON DELETE CASCADE ON UPDATE NO ACTION
  FK cardId -> cards(id) ON DELETE CASCADE ON UPDATE NO ACTION
table cards
  id TEXT PK1
  columnId TEXT NOT NULL
  title TEXT NOT NULL
  description TEXT
  context TEXT
  assigneeType TEXT
  position INTEGER NOT NULL
  source TEXT
  tagsJson TEXT NOT NULL DEFAULT '[]'
  dueDate TEXT
  cardType TEXT
  confidence DOUBLE
  isDone BOOLEAN NOT NULL DEFAULT 0
  createdAt DOUBLE NOT NULL
  contextSnippet TEXT
  sourceId TEXT
  sourceMeetingTitle TEXT
  topicKey TEXT
  attachmentsJson TEXT DEFAULT '[]'
  priority TEXT
  updatedAt DOUBLE NOT NULL DEFAULT 0
  FK columnId -> columns(id) ON DELETE CASCADE ON UPDATE NO ACTION
table columns
  id TEXT PK1
  title TEXT NOT NULL
  position INTEGER NOT NULL
  createdAt DOUBLE NOT NULL
  type TEXT DEFAULT 'standard'
  updatedAt DOUBLE NOT NULL DEFAULT 0
table file_index
  id TEXT PK1
  folderPath TEXT NOT NULL
  relativePath TEXT NOT NULL
  title TEXT NOT NULL
  contentHash TEXT
  lastModified DOUBLE NOT NULL
  createdAt DOUBLE NOT NULL
table file_shares
  folder_path TEXT NOT NULL PK1
  relative_path TEXT NOT NULL PK2
  share_token TEXT NOT NULL
  manage_token TEXT NOT NULL
  shared_at INTEGER NOT NULL
  last_synced_at INTEGER NOT NULL
table file_tags
  fileId TEXT NOT NULL PK1
  tagId TEXT NOT NULL PK2
  position INTEGER NOT NULL DEFAULT 0
  FK tagId -> tags(id) ON DELETE CASCADE ON UPDATE NO ACTION
  FK fileId -> file_index(id) ON DELETE CASCADE ON UPDATE NO ACTION
table sync_queue
  id TEXT PK1
  tableName TEXT NOT NULL
  rowId TEXT NOT NULL
  operation TEXT NOT NULL
  payload TEXT
  encrypted INTEGER NOT NULL DEFAULT 0
  timestamp DOUBLE NOT NULL
  createdAt DOUBLE NOT NULL
  syncedAt DOUBLE
  attemptCount INTEGER NOT NULL DEFAULT 0
  lastError TEXT
table sync_state
  key TEXT PK1
  value TEXT NOT NULL
table tags
  id TEXT PK1
  name TEXT NOT NULL
  color TEXT NOT NULL
  createdAt REAL NOT NULL
CREATE INDEX card_events_on_cardId ON card_events(cardId)
CREATE INDEX idx_card_files_fileId ON card_files(fileId)
CREATE INDEX idx_card_tags_cardId_position ON card_tags(cardId, position)
CREATE INDEX idx_card_tags_tagId ON card_tags(tagId)
CREATE INDEX idx_cards_columnId_position ON cards(columnId, position)
CREATE INDEX idx_file_index_contentHash ON file_index(contentHash)
CREATE INDEX idx_file_shares_share_token ON file_shares(share_token)
CREATE INDEX idx_file_tags_fileId ON file_tags(fileId)
CREATE INDEX idx_file_tags_tag ON file_tags(tagId)
CREATE INDEX idx_sync_queue_syncedAt_createdAt ON sync_queue(syncedAt, createdAt)
CREATE INDEX idx_sync_queue_table_row_syncedAt ON sync_queue(tableName, rowId, syncedAt)
CREATE UNIQUE INDEX idx_tags_name ON tags(LOWER(name)))";

struct ColumnRow {
    QString title;
    qint64 position;
    QString type;
    QString id;
};

std::vector<ColumnRow> columnRows(db::Database& database) {
    return database.read([](db::Connection& conn) {
        std::vector<ColumnRow> rows;
        // Values are fetched by column name, so the order in the SELECT is free, but the braces
        // must follow the field order of ColumnRow.
        for (const db::Row& r : conn.query("SELECT id, title, position, type FROM columns ORDER BY position"))
            rows.push_back({r.text("title"), r.integer("position"), r.text("type"), r.text("id")});
        return rows;
    });
}

// Names the bookkeeping table of the migration runner: the one table that
// none of the board migrations makes.
QString bookkeepingTable(db::Database& database) {
    // A table made by a new migration has to be added here, or it could be taken for the runner's
    // own.
    const QStringList board = {"agent_sessions", "card_events", "card_files", "card_tags",  "cards",      "columns",
                               "file_index",     "file_shares", "file_tags",  "sync_queue", "sync_state", "tags"};
    for (const QString& table :
         queryTexts(database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
        if (!board.contains(table))
            return table;
    }
    // Reached when each table found is a board table; the caller treats the empty name as a
    // failure.
    return {};
}

} // namespace

TEST(DatabaseManager, NewDatabaseHasTheFinalSchemaAndAllMigrations) {
    DatabaseManager manager(false);
    db::Database& database = manager.dbQueue();
    EXPECT_EQ(database.appliedMigrations(), kMigrationIds);

    const QString bookkeeping = bookkeepingTable(database);
    // Without a name there would be nothing to cut from the dump, and the schema comparison would
    // fail with a less clear message.
    ASSERT_FALSE(bookkeeping.isEmpty());
    EXPECT_EQ(withoutTable(schemaDump(database), bookkeeping).toStdString(), std::string(kFinalSchema));

    // Thirteen tables: the twelve of the board and the runner's own.
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite_%'"),
              13);
    // One for each CREATE INDEX line at the end of kFinalSchema.
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"),
              12);
    // Open, the board keeps a write-ahead log (closed, the file is back in
    // the usual journal: WriteAheadLog's tests).
    EXPECT_EQ(queryTexts(database, "SELECT * FROM pragma_journal_mode"), QStringList{"wal"});
    // SQLite keeps this setting per connection and not in the file, and the ON DELETE CASCADE
    // clauses of the schema have no effect without it.
    EXPECT_EQ(queryInteger(database, "SELECT * FROM pragma_foreign_keys"), 1);
    EXPECT_TRUE(QFileInfo::exists(DatabaseManager::databasePath()));
    EXPECT_EQ(database.path(), DatabaseManager::databasePath());
}

TEST(DatabaseManager, InMemoryDatabaseHasTheFourDefaultColumns) {
    DatabaseManager manager(true);
    const auto columns = columnRows(manager.dbQueue());
    // The loop below indexes columns by the expected four entries, so a wrong count has to stop
    // the test here.
    ASSERT_EQ(columns.size(), 4u);
    const std::vector<std::pair<QString, QString>> expected = {
        {"Inbox", "identified"}, {"This Week", "standard"}, {"In Progress", "standard"}, {"Done", "done"}};
    const QRegularExpression upperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(columns[i].title, expected[i].first);
        EXPECT_EQ(columns[i].type, expected[i].second);
        // Positions run from 0 without gaps: Inbox is 0 and Done is 3.
        EXPECT_EQ(columns[i].position, qint64(i));
        EXPECT_TRUE(upperUuid.match(columns[i].id).hasMatch()) << columns[i].id.toStdString();
    }
    EXPECT_NE(columns[0].id, columns[1].id);
    // An in-memory manager must not create the board file. This also needs the path to be free
    // when the test starts.
    EXPECT_FALSE(QFileInfo::exists(DatabaseManager::databasePath()));

    // Each in-memory database is new.
    DatabaseManager other(true);
    EXPECT_NE(columnRows(other.dbQueue())[0].id, columns[0].id);
}

TEST(DatabaseManager, ReopeningAnUpToDateDatabaseAppliesNothing) {
    std::vector<ColumnRow> before;
    {
        DatabaseManager first(false);
        // Read before the rename below, which is why just the ids are compared with the later
        // rows.
        before = columnRows(first.dbQueue());
        // A user's change that a second run of the migrations would undo.
        exec(first.dbQueue(), "UPDATE columns SET title = 'Later', type = 'standard' WHERE title = 'Done'");
    }
    DatabaseManager second(false);
    const auto after = columnRows(second.dbQueue());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].id, before[i].id);
    // The rename left the position alone, so the former Done column is still the last of the four,
    // at index 3.
    EXPECT_EQ(after[3].title, "Later");
    EXPECT_EQ(after[3].type, "standard");
    EXPECT_EQ(second.dbQueue().appliedMigrations(), kMigrationIds);
}

TEST(DatabaseManager, ResumesAtTheFirstMissingMigration) {
    {
        auto database = boardDatabaseAt("v11_indexes");
        // Position 7 with no other card in the column and a created time of 123.5 are chosen so
        // that the later migrations have something visible to change.
        exec(*database, "INSERT INTO cards (id, columnId, title, position, createdAt) "
                        "SELECT 'C1', id, 'Keep me', 7, 123.5 FROM columns WHERE title = 'Inbox'");
    }
    DatabaseManager manager(false);
    db::Database& database = manager.dbQueue();
    EXPECT_EQ(database.appliedMigrations(), kMigrationIds);
    // Data from before survives; later migrations applied to it.
    EXPECT_EQ(queryTexts(database, "SELECT title FROM cards"), QStringList{"Keep me"});
    // The only card of its column moves from 7 to 0, as positions are numbered again from the
    // start.
    EXPECT_EQ(queryInteger(database, "SELECT position FROM cards WHERE id = 'C1'"), 0);
    // The card was inserted without an updatedAt, and the final schema's default is 0, so 123.5
    // shows that the migrations filled it from createdAt.
    EXPECT_EQ(queryTexts(database, "SELECT CAST(updatedAt AS TEXT) FROM cards"), QStringList{"123.5"});
    EXPECT_EQ(queryTexts(database, "SELECT type FROM columns WHERE title = 'Done'"), QStringList{"done"});
}

TEST(DatabaseManager, FailedMigrationRollsBackAndRunsAgainNextTime) {
    {
        auto database = boardDatabaseAt("v13_dedup_columns");
        // An object v14 makes without IF NOT EXISTS, so v14 fails.
        exec(*database, "CREATE TABLE file_shares (x TEXT)");
    }
    // A failing migration statement reaches the caller as SqlError, unlike the unreadable files
    // below, which are reported as DatabaseError.
    EXPECT_THROW(DatabaseManager(false), db::SqlError);
    {
        auto database = db::Database::open(DatabaseManager::databasePath());
        // Opening the file without a manager runs no board migrations, so this shows the state the
        // failure left: v1 to v13 recorded, v14 not.
        EXPECT_EQ(database->appliedMigrations(), kMigrationIds.mid(0, 13));
        // Removes the obstacle, so that the next manager can run v14 and go on to v17.
        exec(*database, "DROP TABLE file_shares");
    }
    DatabaseManager manager(false);
    EXPECT_EQ(manager.dbQueue().appliedMigrations(), kMigrationIds);
}

TEST(DatabaseManager, FileThatIsNotADatabaseIsReportedAndKept) {
    const QString path = DatabaseManager::databasePath();
    // 60 characters repeated 40 times make 2400 bytes, well beyond SQLite's 100-byte header, so
    // the file is judged by its content and not taken for an empty or very short one.
    const QByteArray garbage = QByteArray("This is not a database, just some text that is long enough. ").repeated(40);
    {
        // The inner block closes the file, and so writes out its buffer, before the manager opens
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    try {
        DatabaseManager manager(false);
        FAIL() << "opened a file that is not a database";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::unreadableDatabase);
        // SQLite's result code SQLITE_NOTADB.
        EXPECT_EQ(error.primaryCode(), 26);
        EXPECT_EQ(error.path(), path);
        EXPECT_FALSE(error.description().isEmpty());
    }
    // The refused file must be the same byte for byte: opening may neither overwrite it nor put a
    // new database in its place.
    EXPECT_EQ(readFile(path), garbage);
}

TEST(DatabaseManager, TruncatedDatabaseIsReportedAsCorrupt) {
    const QString path = DatabaseManager::databasePath();
    {
        DatabaseManager manager(false);
        // Adds 200 cards with titles of 500 characters, about 100 kB in titles alone, so that the
        // table spreads over many pages and cutting the file removes real content.
        exec(manager.dbQueue(), "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 200) "
                                "INSERT INTO cards (id, columnId, title, position, createdAt) "
                                "SELECT 'C' || v, (SELECT id FROM columns LIMIT 1), printf('%.500c', 'x'), v, 0 FROM n");
    }
    // Measured after the manager is closed, when the content of the write-ahead log is back in the
    // main file.
    const qint64 fullSize = QFileInfo(path).size();
    // Ensures that more than 32768 bytes are there, so the half that stays still holds the header
    // and several pages.
    ASSERT_GT(fullSize, 8 * 4096);
    ASSERT_TRUE(QFile::resize(path, fullSize / 2));

    try {
        DatabaseManager manager(false);
        FAIL() << "opened a truncated database";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::unreadableDatabase);
        // Accepts SQLITE_CORRUPT (11) as well as SQLITE_NOTADB (26), as the test does not depend
        // on which of the two SQLite reports for the cut file.
        EXPECT_TRUE(error.primaryCode() == 11 || error.primaryCode() == 26) << error.sqliteCode();
        EXPECT_EQ(error.path(), path);
    }
    // The damaged file keeps its size, so the failed opening has neither extended it nor replaced
    // it with a new board.
    EXPECT_EQ(QFileInfo(path).size(), fullSize / 2);
}
