#pragma once

#include "db/Connection.h"
#include "db/Database.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantle::migrations {

// The files the notes migration created during one run, so a run whose
// migration did not commit can take them back.
struct CreatedNoteFiles {
    QStringList paths;
};

// The seventeen named migrations of the board database, in the order they
// run. Their identifiers are stored in existing databases and never change.
// Note files are written into `notesFolder` and recorded in `created`.
std::vector<db::Migration> boardMigrations(const QString& notesFolder, std::shared_ptr<CreatedNoteFiles> created);

// Documents/vantle: the one folder the migrations write files into.
QString defaultNotesFolder();

// Runs the board migrations on `database`. When the notes migration wrote
// files but did not commit, those files are removed again before the error
// leaves, so the next run starts from the same state.
void runBoardMigrations(db::Database& database, const QString& notesFolder = defaultNotesFolder());

// The migrations that move data, exposed for the steps above.
void migrateNotesToFiles(db::Connection& conn, const QString& notesFolder, CreatedNoteFiles& created);
void migratePriorityTagsIsSource(db::Connection& conn);
void dedupColumns(db::Connection& conn);

// An integer result, or 0 for NULL (and any other kind of value).
qint64 integerOrZero(const db::SqlValue& value);

// The file name stem of a note: the card title's alphanumeric runs joined by
// "-", lower-cased, at most 40 characters.
QString noteSlug(const QString& title);

} // namespace vantle::migrations
