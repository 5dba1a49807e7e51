/*
 * Defines the board database's schema as an ordered list of named steps, and runs it. Most steps
 * only change tables, and later ones build on what earlier ones made. The notes step also writes
 * files to disk, outside the reach of a database rollback. It therefore notes their paths in an
 * object shared with the runner, which removes the files after a failure if that step was not
 * committed.
 */
#include "Migrations.h"

#include "CardPositions.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QFile>

namespace vantle::migrations {

namespace {

// Sets up the base tables, linked by cascading foreign keys: deleting a column deletes its cards,
// and with them their agent sessions. It also fills in the starting columns.
void initial(db::Connection& conn) {
    conn.createTable(QStringLiteral("columns"), {
                                                    QStringLiteral("id TEXT PRIMARY KEY"),
                                                    QStringLiteral("title TEXT NOT NULL"),
                                                    QStringLiteral("position INTEGER NOT NULL"),
                                                    QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                });
    // tagsJson holds a JSON array of tag names, which the v9 step copies into the tag tables. That
    // step's query passes over the '[]' default given here.
    conn.createTable(QStringLiteral("cards"), {
                                                  QStringLiteral("id TEXT PRIMARY KEY"),
                                                  QStringLiteral("columnId TEXT NOT NULL REFERENCES columns(id) ON DELETE CASCADE"),
                                                  QStringLiteral("title TEXT NOT NULL"),
                                                  QStringLiteral("description TEXT"),
                                                  QStringLiteral("context TEXT"),
                                                  QStringLiteral("assigneeType TEXT"),
                                                  QStringLiteral("position INTEGER NOT NULL"),
                                                  QStringLiteral("source TEXT"),
                                                  QStringLiteral("tagsJson TEXT NOT NULL DEFAULT '[]'"),
                                                  QStringLiteral("dueDate TEXT"),
                                                  QStringLiteral("cardType TEXT"),
                                                  QStringLiteral("confidence DOUBLE"),
                                                  QStringLiteral("isDone BOOLEAN NOT NULL DEFAULT 0"),
                                                  QStringLiteral("createdAt DOUBLE NOT NULL"),
                                              });
    // Neither cardId nor sessionId is unique here, so one card can have several sessions.
    conn.createTable(QStringLiteral("agent_sessions"), {
                                                           QStringLiteral("id TEXT PRIMARY KEY"),
                                                           QStringLiteral("cardId TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE"),
                                                           QStringLiteral("sessionId TEXT NOT NULL"),
                                                           QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                       });
    // Order and spelling both matter to later steps: v3 gives the first column by position a
    // special type, and v15 finds "Done" by its exact title.
    const char* titles[] = {"Inbox", "This Week", "In Progress", "Done"};
    qint64 position = 0;
    for (const char* title : titles) {
        // The increment yields the old value, so "Inbox" gets position 0 and "Done" gets 3.
        conn.execute(QStringLiteral("INSERT INTO columns (id, title, position, createdAt)\nVALUES (?, ?, ?, ?)"),
                     {newUuidString(), title, position++, Clock::now()});
    }
}

// All three columns allow NULL and have no default, so cards that exist already hold NULL in them.
void cardSourceContext(db::Connection& conn) {
    conn.addColumn(QStringLiteral("cards"), QStringLiteral("contextSnippet TEXT"));
    conn.addColumn(QStringLiteral("cards"), QStringLiteral("sourceId TEXT"));
    conn.addColumn(QStringLiteral("cards"), QStringLiteral("sourceMeetingTitle TEXT"));
}

// Adding a column with a default gives it to existing rows too, so every column starts as
// 'standard' before the update below picks one out.
void columnType(db::Connection& conn) {
    conn.addColumn(QStringLiteral("columns"), QStringLiteral("type TEXT DEFAULT 'standard'"));
    // Picks the column with the lowest position, which is "Inbox" in a new database. With no
    // columns the subquery gives NULL, which equals no id, and nothing changes.
    conn.execute(QStringLiteral("UPDATE columns SET type = 'identified'\n"
                                "WHERE id = (SELECT id FROM columns ORDER BY position LIMIT 1)"));
}

// This table lives only until the v8 step, which moves its rows into files and drops it. The step
// must stay all the same, since v8 queries the table even in a new database.
void taskNotes(db::Connection& conn) {
    conn.createTable(QStringLiteral("task_notes"), {
                                                       QStringLiteral("id TEXT PRIMARY KEY"),
                                                       QStringLiteral("cardId TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE"),
                                                       QStringLiteral("content TEXT NOT NULL"),
                                                       QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                   });
}

void cardTopicKey(db::Connection& conn) { conn.addColumn(QStringLiteral("cards"), QStringLiteral("topicKey TEXT")); }

void cardAttachments(db::Connection& conn) {
    // Existing cards read as '[]', but without NOT NULL a row can still hold an explicit NULL.
    conn.addColumn(QStringLiteral("cards"), QStringLiteral("attachmentsJson TEXT DEFAULT '[]'"));
}

// Creates the file index and the links from cards to files. Both must exist before the v8 step,
// which inserts an index entry for each note and a link where the card still exists.
void fileIndex(db::Connection& conn) {
    // Only id is unique, so the table itself does not stop two entries for the same folder and
    // path. contentHash may be NULL, and v8 inserts its entries that way.
    conn.createTable(QStringLiteral("file_index"), {
                                                       QStringLiteral("id TEXT PRIMARY KEY"),
                                                       QStringLiteral("folderPath TEXT NOT NULL"),
                                                       QStringLiteral("relativePath TEXT NOT NULL"),
                                                       QStringLiteral("title TEXT NOT NULL"),
                                                       QStringLiteral("contentHash TEXT"),
                                                       QStringLiteral("lastModified DOUBLE NOT NULL"),
                                                       QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                   });
    // The joint key lets a card link a given file once. A link goes away when either its card or
    // its file entry is deleted.
    conn.createTable(QStringLiteral("card_files"), {
                                                       QStringLiteral("cardId TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE"),
                                                       QStringLiteral("fileId TEXT NOT NULL REFERENCES file_index(id) ON DELETE CASCADE"),
                                                       QStringLiteral("linkedAt DOUBLE NOT NULL"),
                                                       QStringLiteral("PRIMARY KEY (cardId, fileId)"),
                                                   });
}

// Mirrors card_tags for files. It refers to file_index from v7 and tags from v9, so it has to come
// after both.
void fileTags(db::Connection& conn) {
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS file_tags (\n"
                                "    fileId TEXT NOT NULL,\n"
                                "    tagId TEXT NOT NULL,\n"
                                "    position INTEGER NOT NULL DEFAULT 0,\n"
                                "    PRIMARY KEY (fileId, tagId),\n"
                                "    FOREIGN KEY (fileId) REFERENCES file_index(id) ON DELETE CASCADE,\n"
                                "    FOREIGN KEY (tagId)  REFERENCES tags(id)       ON DELETE CASCADE\n"
                                ")"));
    // The primary key's index starts with fileId and so cannot serve a search by tagId alone, such
    // as finding the files of a tag.
    conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_file_tags_tag ON file_tags(tagId)"));
}

// Adds indexes for lookups across several tables. It must follow v9 and v10, because creating an
// index on a table that does not exist fails, and card_tags and file_tags come from those steps.
void indexes(db::Connection& conn) {
    // An index on two columns also serves a search on its first one. The first index here finds
    // the cards of a column and gives them already sorted by position.
    conn.executeScript(QStringLiteral("    CREATE INDEX IF NOT EXISTS idx_cards_columnId_position\n"
                                      "        ON cards(columnId, position);\n"
                                      "    CREATE INDEX IF NOT EXISTS idx_card_tags_cardId_position\n"
                                      "        ON card_tags(cardId, position);\n"
                                      "    CREATE INDEX IF NOT EXISTS idx_card_tags_tagId\n"
                                      "        ON card_tags(tagId);\n"
                                      "    CREATE INDEX IF NOT EXISTS idx_card_files_fileId\n"
                                      "        ON card_files(fileId);\n"
                                      "    CREATE INDEX IF NOT EXISTS idx_file_index_contentHash\n"
                                      "        ON file_index(contentHash);\n"
                                      "    CREATE INDEX IF NOT EXISTS idx_file_tags_fileId\n"
                                      "        ON file_tags(fileId);"));
}

// Adds the queue and state tables for syncing, and a time of last change on cards and columns.
// Either table may exist already; it is then kept as it is, and the queue's indexes are still
// added if missing.
void syncTables(db::Connection& conn) {
    if (!conn.tableExists(QStringLiteral("sync_queue"))) {
        // payload, syncedAt and lastError may be NULL, while encrypted and attemptCount start at 0
        // when an insert leaves them out.
        conn.createTable(QStringLiteral("sync_queue"), {
                                                           QStringLiteral("id TEXT PRIMARY KEY"),
                                                           QStringLiteral("tableName TEXT NOT NULL"),
                                                           QStringLiteral("rowId TEXT NOT NULL"),
                                                           QStringLiteral("operation TEXT NOT NULL"),
                                                           QStringLiteral("payload TEXT"),
                                                           QStringLiteral("encrypted INTEGER NOT NULL DEFAULT 0"),
                                                           QStringLiteral("timestamp DOUBLE NOT NULL"),
                                                           QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                           QStringLiteral("syncedAt DOUBLE"),
                                                           QStringLiteral("attemptCount INTEGER NOT NULL DEFAULT 0"),
                                                           QStringLiteral("lastError TEXT"),
                                                       });
    }
    // Serves a search by syncedAt, NULL included, that wants its rows in createdAt order.
    conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_syncedAt_createdAt\n"
                                "ON sync_queue(syncedAt, createdAt)"));
    // Serves finding the entries of one row of one table, optionally narrowed by syncedAt.
    conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_table_row_syncedAt\n"
                                "ON sync_queue(tableName, rowId, syncedAt)"));
    if (!conn.tableExists(QStringLiteral("sync_state"))) {
        conn.createTable(QStringLiteral("sync_state"), {
                                                           QStringLiteral("key TEXT PRIMARY KEY"),
                                                           QStringLiteral("value TEXT NOT NULL"),
                                                       });
    }
    // SQLite adds a NOT NULL column only with a default that is not NULL, hence the 0, which the
    // next statement replaces.
    conn.addColumn(QStringLiteral("cards"), QStringLiteral("updatedAt DOUBLE NOT NULL DEFAULT 0"));
    // A card created at 1000 gets updatedAt 1000, so old cards do not look as if they had last
    // changed at time 0.
    conn.execute(QStringLiteral("UPDATE cards SET updatedAt = createdAt WHERE updatedAt = 0"));
    // Older columns keep 0 until they are next written.
    conn.addColumn(QStringLiteral("columns"), QStringLiteral("updatedAt DOUBLE NOT NULL DEFAULT 0"));
}

// The key is the pair of folder and relative path, the same pair as FileSharePath, so a file has
// at most one share. No foreign key ties a share to file_index, so deleting an index entry leaves
// the share in place.
void fileShares(db::Connection& conn) {
    conn.createTable(QStringLiteral("file_shares"), {
                                                        QStringLiteral("folder_path TEXT NOT NULL"),
                                                        QStringLiteral("relative_path TEXT NOT NULL"),
                                                        QStringLiteral("share_token TEXT NOT NULL"),
                                                        QStringLiteral("manage_token TEXT NOT NULL"),
                                                        QStringLiteral("shared_at INTEGER NOT NULL"),
                                                        QStringLiteral("last_synced_at INTEGER NOT NULL"),
                                                        QStringLiteral("PRIMARY KEY (folder_path, relative_path)"),
                                                    });
    // Speeds up finding a share by its token but does not make tokens unique.
    conn.execute(QStringLiteral("CREATE INDEX idx_file_shares_share_token ON file_shares(share_token)"));
}

// Gives the "Done" column its type, which v3 left at 'standard'. The title must match exactly, so
// a renamed column is not touched, and the type test spares one that already has another type,
// such as a "Done" column that v3 marked 'identified'. By now v13 has merged columns of equal
// title.
void backfillDoneColumnType(db::Connection& conn) {
    conn.execute(QStringLiteral("    UPDATE columns\n"
                                "    SET type = 'done'\n"
                                "    WHERE title = 'Done' AND type = 'standard'"));
}

// A log of events per card, deleted together with the card. kind and actor are free text to the
// database, which checks only that they are not NULL.
void cardEvents(db::Connection& conn) {
    conn.createTable(QStringLiteral("card_events"), {
                                                        QStringLiteral("id TEXT PRIMARY KEY"),
                                                        QStringLiteral("cardId TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE"),
                                                        QStringLiteral("kind TEXT NOT NULL"),
                                                        QStringLiteral("actor TEXT NOT NULL"),
                                                        QStringLiteral("detail TEXT"),
                                                        QStringLiteral("createdAt DOUBLE NOT NULL"),
                                                    });
    // Besides finding a card's events, this spares SQLite a scan of the whole table when a card is
    // deleted and its events go with it.
    conn.execute(QStringLiteral("CREATE INDEX card_events_on_cardId ON card_events(cardId)"));
}

// Shared by the list of steps and by the check after a failure, which must look for exactly the
// name the step was registered under.
const QString kNotesMigration = QStringLiteral("v8_migrate_notes_to_files");

} // namespace

// NULL, text and real values all give 0, not only an absent number. The callers here pass the
// result of COUNT(*), which is an integer.
qint64 integerOrZero(const db::SqlValue& value) {
    const auto* integer = std::get_if<qint64>(&value.storage());
    return integer ? *integer : 0;
}

QString defaultNotesFolder() { return AppPaths::documentsDir() + QStringLiteral("/vantle"); }

// Pairs each step with its name. Applied steps are looked up by name, so a name must stay as it is
// once databases carry it. The notes step holds its own copy of the folder and a share of
// `created`, so the list stays usable after the caller's arguments are gone; `created` must not be
// null, since that step dereferences it.
std::vector<db::Migration> boardMigrations(const QString& notesFolder, std::shared_ptr<CreatedNoteFiles> created) {
    // The order carries dependencies: v8 reads the notes of v4 and fills the tables of v7, v10
    // refers to the tags of v9, v11 indexes the tables of v9 and v10, and v15 needs the type
    // column of v3. A new step belongs at the end, where it finds all of this in place.
    return {
        {QStringLiteral("v1_initial"), initial},
        {QStringLiteral("v2_card_source_context"), cardSourceContext},
        {QStringLiteral("v3_column_type"), columnType},
        {QStringLiteral("v4_task_notes"), taskNotes},
        {QStringLiteral("v5_card_topic_key"), cardTopicKey},
        {QStringLiteral("v6_card_attachments"), cardAttachments},
        {QStringLiteral("v7_file_index"), fileIndex},
        {kNotesMigration,
         [notesFolder, created](db::Connection& conn) { migrateNotesToFiles(conn, notesFolder, *created); }},
        {QStringLiteral("v9_priority_tags_isSource"), migratePriorityTagsIsSource},
        {QStringLiteral("v10_file_tags"), fileTags},
        {QStringLiteral("v11_indexes"), indexes},
        {QStringLiteral("v12_sync_tables"), syncTables},
        {QStringLiteral("v13_dedup_columns"), dedupColumns},
        {QStringLiteral("v14_file_shares"), fileShares},
        {QStringLiteral("v15_backfill_done_column_type"), backfillDoneColumnType},
        {QStringLiteral("v16_card_events"), cardEvents},
        {QStringLiteral("v17_resequence_card_positions"), resequenceAllCardPositions},
    };
}

void runBoardMigrations(db::Database& database, const QString& notesFolder) {
    // Held here as well as by the notes step, so the list of paths is still at hand after migrate
    // has thrown.
    auto created = std::make_shared<CreatedNoteFiles>();
    try {
        database.migrate(boardMigrations(notesFolder, created));
    } catch (...) {
        // With no files written there is nothing to undo, and the database need not be asked.
        if (!created->paths.isEmpty()) {
            bool committed = true; // when in doubt, keep the files
            try {
                // The failure may come from a later step, say v12, after the notes step was
                // committed. Its files are then the only copy of the notes, as task_notes is gone,
                // and must stay. If this query throws too, the flag keeps its value of true and
                // the files also stay.
                committed = database.appliedMigrations().contains(kNotesMigration);
            } catch (...) {
            }
            if (!committed) {
                // The notes are still in task_notes; the next run writes them again.
                for (const QString& path : std::as_const(created->paths))
                    QFile::remove(path);
            }
        }
        // Passes on the error from migrate. An error caught during the check above is dropped and
        // does not take its place.
        throw;
    }
}

} // namespace vantle::migrations
