/*
 * Turns a captured title and text into a markdown note on disk and an entry in the file index.
 * saveSnippet drives the work: it trims both strings, derives the slug, the date and the bytes
 * from them and one timestamp, publishes the file under a free name, and only then inserts the
 * entry. The other functions compute names or text and write nothing, so a path they return may be
 * taken by the time it is used.
 */
#include "SnippetNote.h"

#include "meetings/Sha256.h"
#include "meetings/Slug.h"
#include "model/DatabaseManager.h"
#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vantle {

namespace {
// Longest file name most Linux file systems take, in bytes.
constexpr int kNameMax = 255;
// "yyyy-MM-dd" + "-" before the slug; the longest suffix ("-" and six
// hexadecimal digits) and ".md" after it. The slug is ASCII, one byte a
// character.
constexpr int kSlugMax = kNameMax - 11 - 7 - 3;
constexpr int kNumberedAttempts = 100;
constexpr int kRandomAttempts = 16;

QString digits(const QDate& date) {
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// Formats the moment in UTC. The floor matters before 1970: -0.5 becomes -1 and gives 23:59:59Z on
// 31 December 1969, where a plain cast would round up to midnight.
QString internetDateTime(double secondsSince1970) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(secondsSince1970)), Qt::UTC);
    const QTime time = moment.time();
    return digits(moment.date()) + QString::asprintf("T%02d:%02d:%02dZ", time.hour(), time.minute(), time.second());
}

QString randomCandidatePath(const QString& date, const QString& slug) {
    return QStringLiteral("notes/") + date + QLatin1Char('-') + slug + QLatin1Char('-') +
           newUuidString().left(6).toLower() + QStringLiteral(".md");
}

void makeDirectory(const QString& path) {
    // A folder that already exists sets no error, so repeated saves pass through here.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    if (error)
        throw Error(QStringLiteral("Couldn't create the folder %1: %2")
                        .arg(path, QString::fromLocal8Bit(error.message().c_str())));
}
} // namespace

QString snippetSlug(const QString& title, const QString& text) {
    QString slug;
    if (!title.isEmpty()) {
        slug = slugify(title);
    } else {
        slug = slugify(text::splitOnWhitespace(text).mid(0, 6).join(QLatin1Char(' ')));
        if (slug.isEmpty())
            slug = QStringLiteral("snippet");
    }
    // The size counts characters, which equals bytes only because the slug is ASCII. The limit
    // works out at 255 - 11 - 7 - 3 = 234. A cut can land just after a hyphen, which is removed so
    // that no doubled hyphen comes before a suffix.
    if (slug.size() > kSlugMax) {
        slug.truncate(kSlugMax);
        while (slug.endsWith(QLatin1Char('-')))
            slug.chop(1);
    }
    return slug;
}

// Local time, unlike the UTC `captured_at`: a capture at 23:30 five hours behind UTC is named for
// that day, while its frontmatter shows 04:30 on the next.
QString snippetDate(double secondsSince1970) {
    return digits(QDateTime::fromSecsSinceEpoch(qint64(std::floor(secondsSince1970)), Qt::LocalTime).date());
}

QString snippetCandidatePath(const QString& date, const QString& slug, int n) {
    const QString suffix = n <= 1 ? QString() : QLatin1Char('-') + QString::number(n);
    return QStringLiteral("notes/") + date + QLatin1Char('-') + slug + suffix + QStringLiteral(".md");
}

QString snippetFilePath(const QString& folderPath, const QString& date, const QString& slug) {
    const QDir folder(folderPath);
    for (int n = 1; n <= kNumberedAttempts; ++n) {
        const QString candidate = snippetCandidatePath(date, slug, n);
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too: its name is taken all the same.
        if (!QFileInfo(folder.filePath(candidate)).exists() && !QFileInfo(folder.filePath(candidate)).isSymLink())
            return candidate;
    }
    return randomCandidatePath(date, slug);
}

QString snippetMarkdown(const QString& title, const QString& body, double secondsSince1970) {
    QString markdown = QStringLiteral("---\ntype: snippet\nsource: manual\ncaptured_at: ") +
                       internetDateTime(secondsSince1970) + QStringLiteral("\n---\n");
    if (!title.isEmpty())
        markdown += QStringLiteral("\n# ") + title + QStringLiteral("\n\n");
    markdown += body;
    if (!body.endsWith(QLatin1Char('\n')))
        markdown += QLatin1Char('\n');
    return markdown;
}

QString snippetTitle(const QString& text) {
    QString line;
    // Going by code points keeps surrogate pairs whole. Line breaks before the first text are
    // skipped, and the first one after it ends the title.
    for (const char32_t c : text.toUcs4()) {
        if (text::isNewline(c)) {
            if (!line.isEmpty())
                break;
            continue;
        }
        line += QString::fromUcs4(&c, 1);
    }
    return line.isEmpty() ? QStringLiteral("Snippet") : text::graphemePrefix(line, 60);
}

FileEntry saveSnippet(const QString& title, const QString& text, const QString& folderPath, DatabaseManager& database,
                      double secondsSince1970) {
    const QString cleanTitle = text::trimmed(title);
    const QString cleanText = text::trimmed(text);

    const QDir folder(folderPath);
    const QString notesDirectory = folder.filePath(QStringLiteral("notes"));
    makeDirectory(notesDirectory);

    const QString slug = snippetSlug(cleanTitle, cleanText);
    const QString date = snippetDate(secondsSince1970);
    // The file and `contentHash` both come from these bytes, so the index matches what was
    // written.
    const QByteArray bytes = snippetMarkdown(cleanTitle, cleanText, secondsSince1970).toUtf8();

    // The note takes a name no file has at the moment it is published, so a
    // file made since the names were looked at is never replaced.
    SafeFileWriter writer(notesDirectory, bytes);
    QString relativePath;
    try {
        const qint64 n = writer.publishUnderFreeName(
            1, kNumberedAttempts, [&](qint64 n) { return folder.filePath(snippetCandidatePath(date, slug, int(n))); });
        relativePath = snippetCandidatePath(date, slug, int(n));
    } catch (const SafeFileWriter::Failure& failure) {
        // Only a name clash while publishing, with the numbered names used up, leads on to random
        // names. Other failures, such as a full disk, would meet any name and go to the caller.
        if (failure.step() != SafeFileWriter::Failure::Step::publish || failure.systemError() != EEXIST)
            throw;
        for (int attempt = 0; attempt < kRandomAttempts && relativePath.isEmpty(); ++attempt) {
            const QString candidate = randomCandidatePath(date, slug);
            if (writer.publishNew(folder.filePath(candidate)))
                relativePath = candidate;
        }
        // Still inside the handler, so this rethrows the original name clash.
        if (relativePath.isEmpty())
            throw;
    }

    FileEntry entry;
    entry.id = newUuidString();
    entry.folderPath = folderPath;
    entry.relativePath = relativePath;
    // An untitled note gets no heading in its file; the title made from its first line exists only
    // in the entry.
    entry.title = cleanTitle.isEmpty() ? snippetTitle(cleanText) : cleanTitle;
    entry.contentHash = sha256Hex(bytes);
    entry.lastModified = secondsSince1970;
    entry.createdAt = secondsSince1970;
    // Inserted after publishing, so a failed write leaves no entry that points to a missing file.
    database.insertFileEntry(entry);
    return entry;
}

} // namespace vantle
