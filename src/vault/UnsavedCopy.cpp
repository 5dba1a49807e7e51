/*
 * Names, writes, finds and reads back the copies that hold unsaved words. The mark " (unsaved)" or
 * " (unsaved N)" before the extension ties it together: writeBeside puts it there, and copiesOf,
 * isCopyName, noteNameOf and notePlacesOf recognise it by patterns of their own, so a change to
 * the mark has to be made in all of them. In the same way withEarlierWords and splitEarlierWords
 * share one separator, built by earlierWordsMark.
 */
#include "UnsavedCopy.h"

#include "VaultPath.h"

#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace vantle::unsavedcopy {

QString writeBeside(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QStringLiteral(".md");
    const QString directory = info.absolutePath();
    SafeFileWriter writer(directory, bytes, mode);
    const auto pathFor = [&](qint64 n) {
        const QString mark = n == 1 ? QStringLiteral(" (unsaved)") : QStringLiteral(" (unsaved %1)").arg(n);
        return directory + u'/' + base + mark + extension;
    };
    // The number that was free goes through the same lambda again, so the path returned is built
    // just like the one published.
    return pathFor(writer.publishUnderFreeName(1, 999, pathFor));
}

mode_t copyModeFor(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0666;
    // A 0444 note gives 0644 and a 0600 note stays 0600; the mask drops the set-id and sticky
    // bits.
    return (info.st_mode & 0777) | 0600;
}

// "../plans", a line break and "2024" first become ".. plans 2024"; the leading dots and the space
// after them then go, leaving "plans 2024".
QString fileName(const QString& text, const QString& fallback) {
    QString name;
    for (const QChar c : text)
        name += (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) ? u' ' : c;
    name = name.simplified();
    // Not hidden, and never "." or "..".
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u' '))
        name.remove(0, 1);
    // Room for " (unsaved 999).md" within the file system's 255 bytes.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    // chop removes one UTF-16 unit at a time and can split a surrogate pair; the half left over is
    // no character and goes too.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

QString keepInNotes(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString notes = vaultpath::appendingPathComponent(folder, QStringLiteral("notes"));
    for (const QString& directory : {notes, QDir::homePath()}) {
        try {
            QDir().mkpath(directory); // a failure shows as the write's
            return writeBeside(directory + u'/' + name + QStringLiteral(".md"), bytes);
        } catch (const SafeFileWriter::Failure&) {
            // A failure in the notes folder moves on to the home folder; one there reaches the
            // caller.
            if (directory != notes)
                throw;
        }
    }
    return {};
}

QStringList placesFor(const QString& path, const QString& root) {
    QStringList places{path};
    // For a file directly in `root` the second place would be the first again, and copiesOf would
    // list its copies twice.
    if (!root.isEmpty() && QDir(root).absolutePath() != QFileInfo(path).absolutePath())
        places << QDir(root).absoluteFilePath(QDir(root).relativeFilePath(path).replace(u'/', QStringLiteral(" - ")));
    return places;
}

QStringList copiesOf(const QString& path, const QString& root) {
    QStringList copies;
    for (const QString& place : placesFor(path, root)) {
        const QFileInfo info(place);
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString base = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QStringLiteral(".md");
        // The name is escaped because a note may be called "a (b).md" or "c++.md". The base and
        // extension are split as in writeBeside, ".md" standing in for none, or copies written
        // there would not be found.
        const QRegularExpression copy(QStringLiteral("^") + QRegularExpression::escape(base) +
                                      QStringLiteral(" \\(unsaved(?: [0-9]+)?\\)") +
                                      QRegularExpression::escape(extension) + u'$');
        for (const QString& entry : QDir(info.absolutePath()).entryList(QDir::Files)) {
            if (copy.match(entry).hasMatch())
                copies << info.absolutePath() + u'/' + entry;
        }
    }
    // The order is that of text, not of numbers: "a (unsaved 10).md" comes before "a (unsaved
    // 2).md".
    copies.sort();
    return copies;
}

namespace {

// What stands between a copy's newest words and the earlier ones.
QByteArray earlierWordsMark(const QByteArray& end) {
    // The line end in front leaves a blank line above "---"; directly below a line of text,
    // Markdown would read it as the underline of a heading.
    return end + "---" + end + end + "Unsaved edits of this note set aside earlier:" + end + end;
}

} // namespace

QByteArray withEarlierWords(const QByteArray& held, const QByteArray& earlier) {
    // The copy's own line ends; the earlier words' mark would stand mid-file.
    const QByteArray end = (held.isEmpty() ? earlier : held).contains("\r\n") ? "\r\n" : "\n";
    const QByteArray mark = "\xEF\xBB\xBF";
    QByteArray bytes = held;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += end;
    return bytes + earlierWordsMark(end) + (earlier.startsWith(mark) ? earlier.mid(mark.size()) : earlier);
}

// Both line ends are searched for, as the separator follows the text it was put in, and the match
// nearest the start wins. The held part keeps a line end that withEarlierWords added: "a" joined
// with "b" comes back as "a" with a line break, and "b".
CopyWords splitEarlierWords(const QByteArray& bytes) {
    // The first mark: the earlier words may hold marks of their own.
    qsizetype at = -1;
    QByteArray mark;
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
        const QByteArray candidate = earlierWordsMark(end);
        const qsizetype found = bytes.indexOf(candidate);
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            mark = candidate;
        }
    }
    if (at < 0)
        return {bytes, std::nullopt};
    return {bytes.left(at), bytes.mid(at + mark.size())};
}

bool isCopyName(const QString& fileName) {
    // Needs a name before the mark and an extension after it, so "a (unsaved)" does not count.
    static const QRegularExpression copy(QStringLiteral("^.+ \\(unsaved(?: [0-9]+)?\\)\\.[^.]+$"));
    return copy.match(fileName).hasMatch();
}

QString noteNameOf(const QString& copyPath) {
    static const QRegularExpression mark(QStringLiteral(" \\(unsaved(?: [0-9]+)?\\)(\\.[^.]+)?$"));
    QString name = QFileInfo(copyPath).fileName();
    const QRegularExpressionMatch found = mark.match(name);
    // A name without the mark comes back whole, its extension included.
    if (found.hasMatch())
        name.truncate(found.capturedStart());
    return name;
}

QStringList notePlacesOf(const QString& copyPath) {
    // The lookahead leaves the extension in place, unlike in noteNameOf: "sub - a (unsaved 2).md"
    // becomes "sub - a.md", and then "sub/a.md" as the second place.
    static const QRegularExpression mark(QStringLiteral(" \\(unsaved(?: [0-9]+)?\\)(?=\\.[^.]+$|$)"));
    const QFileInfo info(copyPath);
    const QString name = QString(info.fileName()).remove(mark);
    QStringList places{info.absolutePath() + u'/' + name};
    // The name alone cannot tell a folder separator from a " - " in the note's own title, so both
    // readings are returned.
    if (name.contains(QStringLiteral(" - ")))
        places << info.absolutePath() + u'/' + QString(name).replace(QStringLiteral(" - "), QStringLiteral("/"));
    return places;
}

TitleAndTags indexedAs(const QString& fileName, TitleAndTags read) {
    if (!isCopyName(fileName))
        return read;
    read.tags.clear();
    // A title from the file name says so already.
    if (!read.title.contains(QStringLiteral("(unsaved")))
        read.title += QStringLiteral(" (unsaved copy)");
    return read;
}

} // namespace vantle::unsavedcopy
