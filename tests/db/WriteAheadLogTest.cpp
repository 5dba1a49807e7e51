// The board's database file: commits go to a write-ahead log without a
// flush, a thread of the database's own folds the log into the file a moment
// later, and once closed the file is a plain database file again, as any
// reader of the old form expects.

#include "db/Database.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace vantle;
using namespace vantle::db;

namespace {

// What a statement returns from a copy of the file alone, without the log
// beside it, or "<none>".
QString readFileAlone(const QString& path, const char* sql) {
    const QString copy = path + ".copy";
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return "<no copy>";
    sqlite3* db = nullptr;
    QString result = "<none>";
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    for (const QString& file : {copy, copy + "-wal", copy + "-shm"})
        QFile::remove(file);
    return result;
}

QString pragma(Database& db, const QString& name) {
    // A read refuses pragmas, even those that only read.
    return db.write([&](Connection& c) {
        const SqlValue value = c.scalar("PRAGMA " + name);
        if (const auto* text = std::get_if<QString>(&value.storage()))
            return *text;
        if (const auto* number = std::get_if<qint64>(&value.storage()))
            return QString::number(*number);
        return QString();
    });
}

// The journal mode a file's header records (bytes 18 and 19: 1 for the
// rollback journal, 2 for the log).
QByteArray headerModes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(20).mid(18, 2) : QByteArray();
}

TEST(WriteAheadLog, CommitsGoToTheLogAndReachTheFileWithoutTheWriter) {
    const QString path = test::sandboxRoot() + "/logged.db";
    auto db = Database::open(path);
    EXPECT_EQ(pragma(*db, "journal_mode"), "wal");
    EXPECT_EQ(pragma(*db, "synchronous"), "0") << "a commit flushes nothing, not even a new log's header";
    EXPECT_EQ(pragma(*db, "wal_autocheckpoint"), "0") << "no committer folds the log in itself";
    db->write([](Connection& c) {
        c.createTable("notes", {"id INTEGER PRIMARY KEY", "body TEXT"});
        c.execute("INSERT INTO notes (body) VALUES (?)", {"first words"});
    });
    // Folded into the file by the database's own thread, with no further
    // call of ours.
    EXPECT_TRUE(test::waitUntil(
        [&] { return readFileAlone(path, "SELECT body FROM notes") == "first words"; }, 30'000));
    // The connection that writes still reads its own commits, and later ones
    // reach the file too.
    db->write([](Connection& c) { c.execute("UPDATE notes SET body = ?", {"second words"}); });
    EXPECT_EQ(db->read([](Connection& c) { return c.scalar("SELECT body FROM notes"); }).storage(),
              SqlValue("second words").storage());
    EXPECT_TRUE(test::waitUntil(
        [&] { return readFileAlone(path, "SELECT body FROM notes") == "second words"; }, 30'000));
}

TEST(WriteAheadLog, TheClosedFileIsAPlainDatabaseFileAgain) {
    const QString path = test::sandboxRoot() + "/closed.db";
    {
        auto db = Database::open(path);
        db->write([](Connection& c) {
            c.createTable("notes", {"id INTEGER PRIMARY KEY", "body TEXT"});
            c.execute("INSERT INTO notes (body) VALUES (?)", {"kept"});
        });
        EXPECT_EQ(headerModes(path), QByteArray("\x02\x02", 2));
    }
    EXPECT_EQ(headerModes(path), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + "-shm"));
    EXPECT_EQ(readFileAlone(path, "SELECT body FROM notes"), "kept");
    // Opened again, it is logged again, its rows all there.
    auto db = Database::open(path);
    EXPECT_EQ(pragma(*db, "journal_mode"), "wal");
    EXPECT_EQ(db->read([](Connection& c) { return c.scalar("SELECT body FROM notes"); }).storage(),
              SqlValue("kept").storage());
}

} // namespace
