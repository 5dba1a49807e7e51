#include "Migrations.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <limits>

namespace vantle::migrations {

namespace {

bool isAlphanumeric(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString noteFileName(const QString& slug, qint64 number) {
    return slug + QStringLiteral("-note-") + QString::number(number) + QStringLiteral(".md");
}

// A file name holds at most 255 bytes; room is kept for "-note-", the
// number and ".md". Only slugs of very wide characters are cut further.
QString fitSlugToFileName(const QString& slug) {
    constexpr qsizetype maxSlugBytes = 255 - 29;
    QString fitted = slug;
    while (QFile::encodeName(fitted).size() > maxSlugBytes)
        fitted = text::graphemePrefix(fitted, text::graphemeCount(fitted) - 1);
    return fitted;
}

// Writes `content` atomically to `<slug>-note-<n>.md` in `folder` for the
// first n from `number` on whose name is free. Returns the number used; throws
// when the file cannot be written.
qint64 writeNoteFile(const QString& folder, const QString& slug, qint64 number, const QString& content,
                     CreatedNoteFiles& created) {
    const auto pathFor = [&](qint64 n) { return folder + QLatin1Char('/') + noteFileName(slug, n); };
    try {
        SafeFileWriter file(folder, content.toUtf8());
        const qint64 used = file.publishUnderFreeName(number, std::numeric_limits<qint64>::max(), pathFor);
        created.paths << pathFor(used);
        return used;
    } catch (const SafeFileWriter::Failure& failure) {
        if (failure.step() == SafeFileWriter::Failure::Step::publish)
            throw Error(QStringLiteral("Couldn't write the note %1: %2").arg(failure.path(), failure.reason()));
        throw Error(QStringLiteral("Couldn't write a note into %1: %2").arg(folder, failure.reason()));
    }
}

} // namespace

QString noteSlug(const QString& title) {
    QStringList pieces;
    QString current;
    const QList<uint> codePoints = title.toUcs4();
    for (const uint point : codePoints) {
        const char32_t c = point;
        if (isAlphanumeric(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            pieces << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces << current;
    return text::graphemePrefix(pieces.join(QLatin1Char('-')).toLower(), 40);
}

void migrateNotesToFiles(db::Connection& conn, const QString& notesFolder, CreatedNoteFiles& created) {
    const auto notes = conn.query(QStringLiteral("SELECT id, cardId, content, createdAt FROM task_notes"));
    if (notes.empty()) {
        conn.dropTable(QStringLiteral("task_notes"));
        return;
    }

    QHash<QString, QString> titles;
    for (const db::Row& row : conn.query(QStringLiteral("SELECT id, title FROM cards")))
        titles.insert(row.text("id"), row.text("title"));

    // A failure here shows up as a failed write below.
    QDir().mkpath(notesFolder);
    const QString folderPath = QDir(notesFolder).absolutePath();

    QHash<QString, qint64> lastNumber; // per card
    for (const db::Row& note : notes) {
        const QString cardId = note.text("cardId");
        const double createdAt = note.real("createdAt");
        const auto title = titles.constFind(cardId);
        const QString slug =
            fitSlugToFileName(noteSlug(title != titles.constEnd() ? *title : QStringLiteral("untitled")));

        // Numbers run per card; a name already on disk (another card with the
        // same slug, or a file of the user's) moves on to the next number.
        qint64& number = lastNumber[cardId];
        number = writeNoteFile(folderPath, slug, number + 1, note.text("content"), created);

        const QString fileId = newUuidString();
        conn.execute(QStringLiteral("    INSERT INTO file_index (id, folderPath, relativePath, title, contentHash, "
                                    "lastModified, createdAt)\n"
                                    "    VALUES (?, ?, ?, ?, NULL, ?, ?)"),
                     {fileId, folderPath, noteFileName(slug, number), QStringLiteral("Note from ") + slug, createdAt,
                      createdAt});
        // A note whose card is gone keeps its file and index entry, but a
        // link to a missing card would break the foreign keys.
        if (title != titles.constEnd()) {
            conn.execute(QStringLiteral("    INSERT INTO card_files (cardId, fileId, linkedAt) VALUES (?, ?, ?)"),
                         {cardId, fileId, createdAt});
        }
    }
    conn.dropTable(QStringLiteral("task_notes"));
}

} // namespace vantle::migrations
