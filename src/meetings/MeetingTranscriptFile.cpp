/*
 * Builds the name and markdown text of a meeting's file, puts it on disk and keeps its index row
 * in step. Name and text depend on nothing but the meeting, so importing an unchanged meeting
 * again arrives at the same path and bytes. The write step reads the index row before it touches
 * the disk, because the hash in that row decides whether an existing file may be overwritten. The
 * row is stored last, once the file's fate is settled.
 */
#include "MeetingTranscriptFile.h"

#include "Sha256.h"
#include "Slug.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

namespace vantle {

namespace {
// Rounds down rather than toward zero, so a moment half a second before 1970 falls in second -1,
// not 0.
QDateTime utcSecond(double secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(secondsSince1970)), Qt::UTC);
}

// Digits only, so no locale can change them.
QString dateText(const QDate& date) {
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// Goes through the same whole UTC second as the file name, so the date in captured_at and the one
// in the name agree.
QString internetDateTime(double secondsSince1970) {
    const QDateTime moment = utcSecond(secondsSince1970);
    const QTime time = moment.time();
    return dateText(moment.date()) +
           QString::asprintf("T%02d:%02d:%02dZ", time.hour(), time.minute(), time.second());
}

// Replaces character for character, so the length stays the same: "a/b" becomes "a-b".
QString safeComponent(const QString& meetingId) {
    QString safe = meetingId;
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('-');
    }
    return safe;
}

// One line of frontmatter: every run of line breaks becomes one blank.
QString singleLine(const QString& value) {
    QString line;
    bool inBreak = false;
    // Walks whole code points, so a character made of a surrogate pair is copied back in one
    // piece.
    for (const char32_t c : value.toUcs4()) {
        if (text::isNewline(c)) {
            if (!inBreak)
                line += QLatin1Char(' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        line += QString::fromUcs4(&c, 1);
    }
    return line;
}

// Empty only when the file can't be opened; an empty file gives an empty array, which is hashed
// like other content.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
} // namespace

// With capturedAt 0, id "m/1" and title "Q3 Plan!" the name is "1970-01-01-m-1-q3-plan.md".
QString MeetingTranscriptFile::fileName(const GranolaMeetingArtifact& meeting) {
    return dateText(utcSecond(meeting.capturedAt).date()) + QLatin1Char('-') + safeComponent(meeting.meetingId) +
           QLatin1Char('-') + slugify(meeting.title) + QStringLiteral(".md");
}

// The title is flattened only in the frontmatter; the heading takes it as it is. Changing this
// template changes the hash, so files still holding the text we wrote are replaced the next time
// their meeting is written.
QString MeetingTranscriptFile::text(const GranolaMeetingArtifact& meeting) {
    return QStringLiteral("---\ntype: meeting_transcript\nsource: granola\nmeeting_id: ") +
           singleLine(meeting.meetingId) + QStringLiteral("\nmeeting_title: ") + singleLine(meeting.title) +
           QStringLiteral("\ncaptured_at: ") + internetDateTime(meeting.capturedAt) + QStringLiteral("\n---\n\n# ") +
           meeting.title + QStringLiteral("\n\n## Summary\n") + meeting.summary +
           QStringLiteral("\n\n## Transcript\n") + meeting.transcript + QStringLiteral("\n\n## Extracted Tasks\n");
}

FileEntry MeetingTranscriptFile::write(const GranolaMeetingArtifact& meeting, const QString& folderPath,
                                       DatabaseManager& db) {
    const QString name = fileName(meeting);
    const QString relativePath = QStringLiteral("meetings/") + name;
    const QString directory = QDir(folderPath).filePath(QStringLiteral("meetings"));
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("Couldn't create the folder %1").arg(directory));
    const QString path = directory + QLatin1Char('/') + name;

    const QByteArray bytes = text(meeting).toUtf8();
    const QString hash = sha256Hex(bytes);
    const std::optional<FileEntry> indexed = db.fetchFile(folderPath, relativePath);

    // A false return is taken to mean that a file of this name is already there; its content then
    // decides what happens.
    if (!SafeFileWriter::createNew(path, bytes)) {
        const std::optional<QByteArray> current = readFile(path);
        if (!current)
            throw Error(QStringLiteral("Couldn't read %1").arg(path));
        const QString currentHash = sha256Hex(*current);
        // A row stored without a hash never matches, so its file is never taken for ours.
        const bool ours = indexed && indexed->contentHash == currentHash;
        if (currentHash != hash && ours) {
            SafeFileWriter::replace(path, bytes);
        } else if (currentHash != hash) {
            // The user's edits (or a file we did not write) stay as they are.
            if (indexed)
                return *indexed;
            // Indexed without a hash, which keeps later writes from replacing this file.
            const double now = Clock::now();
            FileEntry entry{newUuidString(), folderPath, relativePath, meeting.title, std::nullopt, now, now};
            db.insertFileEntry(entry);
            return entry;
        }
    }

    // Here the disk holds exactly our bytes: just created, replaced, or identical already. If the
    // database throws now, writing the same meeting again finds equal hashes and only has to store
    // the row.
    const double now = Clock::now();
    FileEntry entry;
    if (indexed) {
        // Starting from the stored row keeps its id, so whatever refers to the file by id still
        // finds it.
        entry = *indexed;
        entry.title = meeting.title;
        entry.contentHash = hash;
        entry.lastModified = now;
        db.updateFileEntry(entry);
    } else {
        entry = FileEntry{newUuidString(), folderPath, relativePath, meeting.title, hash, now, now};
        db.insertFileEntry(entry);
    }
    return entry;
}

} // namespace vantle
