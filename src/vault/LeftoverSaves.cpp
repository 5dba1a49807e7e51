#include "LeftoverSaves.h"

#include "Frontmatter.h"
#include "UnsavedCopy.h"

#include "platform/Log.h"
#include "platform/ProcessStat.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

#include <optional>

namespace vantle {

namespace {

// Beyond this a file beside it is not read for comparison.
constexpr qint64 kLargestComparedFile = 32LL * 1024 * 1024;

// The text of a file's bytes; a write cut short may have cut the last
// character too.
std::optional<QString> leftoverText(const QByteArray& bytes) {
    for (int cut = 0; cut <= 3 && cut <= bytes.size(); ++cut) {
        if (const std::optional<QString> text = text::strictUtf8(QByteArrayView(bytes).chopped(cut)))
            return text;
    }
    return std::nullopt;
}

// The lines that hold words, without their surrounding spaces.
QStringList wordedLines(const QString& text) {
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed.toString();
    }
    return lines;
}

// A file beside the leftover, read for comparison.
struct Neighbour {
    QString path;
    QHash<QString, int> lines; // each worded line, with how often it stands
    bool isCopy = false;
};

// How many of the leftover's lines the neighbour holds, each as often as
// the leftover has it; a last line the write cut short counts when a line
// of the neighbour starts with it.
qsizetype linesHeldBy(const Neighbour& neighbour, const QStringList& lines, bool lastCut) {
    QHash<QString, int> left = neighbour.lines;
    qsizetype held = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool cut = lastCut && i == lines.size() - 1;
        if (auto found = left.find(lines.at(i)); found != left.end() && *found > 0) {
            --*found;
            ++held;
        } else if (cut) {
            for (auto it = neighbour.lines.cbegin(); it != neighbour.lines.cend(); ++it) {
                if (it.key().startsWith(lines.at(i))) {
                    ++held;
                    break;
                }
            }
        }
    }
    return held;
}

class LeftoverTidy {
public:
    LeftoverTidy(qint64 startedAtMs, LeftoverSaves::Result& result)
        : m_startedAtMs(startedAtMs), m_result(result) {}

    void walk(const QString& folder, int depth) {
        // Visible folders only, never through a link: the walk of the index.
        if (depth > 64)
            return;
        const QDir dir(folder);
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
            // A save of this run swaps the note's old text out under the
            // temporary name for a moment: old words, but renamed now.
            if (SafeFileWriter::isTemporaryName(entry.fileName()) &&
                entry.lastModified().toMSecsSinceEpoch() < m_startedAtMs &&
                entry.metadataChangeTime().toMSecsSinceEpoch() <= m_startedAtMs)
                tidy(entry.absoluteFilePath());
        }
        for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            walk(sub.absoluteFilePath(), depth + 1);
    }

private:
    void tidy(const QString& leftover) {
        QFile file(leftover);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        file.close();
        const std::optional<QString> text = leftoverText(bytes);
        const QStringList lines = text ? wordedLines(*text) : QStringList();
        // No words (an empty start, or a file that is no text at all: a
        // copy whose source is still where it was).
        if (lines.isEmpty()) {
            remove(leftover);
            return;
        }
        const bool lastCut = !text->endsWith(u'\n');
        const QString folder = QFileInfo(leftover).absolutePath();
        const Neighbour* nearest = nullptr;
        qsizetype nearestHeld = 0;
        for (const Neighbour& neighbour : neighboursIn(folder)) {
            const qsizetype held = linesHeldBy(neighbour, lines, lastCut);
            if (held == lines.size()) {
                remove(leftover); // every word of it is there
                return;
            }
            if (held > nearestHeld ||
                (held == nearestHeld && held > 0 && nearest && nearest->isCopy && !neighbour.isCopy)) {
                nearest = &neighbour;
                nearestHeld = held;
            }
        }
        if (const std::optional<QString> copy = keep(leftover, bytes, *text, nearest)) {
            // A second leftover of the same words finds them in this copy.
            Neighbour kept{*copy, {}, true};
            for (const QString& line : lines)
                ++kept.lines[line];
            m_neighbours[folder].append(kept);
        }
    }

    // The copy made, if any.
    std::optional<QString> keep(const QString& leftover, const QByteArray& bytes, const QString& text,
                                const Neighbour* nearest) {
        const QString folder = QFileInfo(leftover).absolutePath();
        // Named after the note it is nearest to; with none, after its own
        // title, a copy of no note.
        QString note;
        if (nearest)
            note = nearest->isCopy ? unsavedcopy::notePlacesOf(nearest->path).constFirst() : nearest->path;
        else
            note = folder + u'/' +
                   unsavedcopy::fileName(titleAndTags(text, QString()).title, QStringLiteral("Untitled")) +
                   QStringLiteral(".md");
        try {
            // Created with its note's mode, as readable as the words were.
            const QString copy = unsavedcopy::writeBeside(note, bytes, unsavedcopy::copyModeFor(leftover));
            ::unlink(QFile::encodeName(leftover).constData());
            m_result.kept.append({copy, bytes});
            return copy;
        } catch (const std::exception& error) {
            // Stays where it is, for the next start.
            Log::system(QStringLiteral("[Files] Could not keep the words of ") + leftover +
                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
            return std::nullopt;
        }
    }

    void remove(const QString& leftover) {
        if (::unlink(QFile::encodeName(leftover).constData()) == 0)
            m_result.removed << leftover;
    }

    // The files of the folder a leftover is compared with, read once.
    const QList<Neighbour>& neighboursIn(const QString& folder) {
        const auto cached = m_neighbours.constFind(folder);
        if (cached != m_neighbours.constEnd())
            return *cached;
        QList<Neighbour> neighbours;
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            if (entry.size() > kLargestComparedFile)
                continue;
            QFile file(entry.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const std::optional<QString> text = text::strictUtf8(file.readAll());
            if (!text)
                continue;
            Neighbour neighbour{entry.absoluteFilePath(), {}, unsavedcopy::isCopyName(entry.fileName())};
            for (const QString& line : wordedLines(*text))
                ++neighbour.lines[line];
            neighbours << neighbour;
        }
        return *m_neighbours.insert(folder, neighbours);
    }

    qint64 m_startedAtMs;
    LeftoverSaves::Result& m_result;
    QHash<QString, QList<Neighbour>> m_neighbours;
};

} // namespace

LeftoverSaves::Result LeftoverSaves::tidy(const QStringList& folders, qint64 startedAtMs) {
    Result result;
    LeftoverTidy tidy(startedAtMs, result);
    for (const QString& folder : folders)
        tidy.walk(folder, 0);
    return result;
}

qint64 LeftoverSaves::processStartedAtMs() {
    if (const auto self = ProcessStat::of(qint64(::getpid())))
        return self->startedAtMs().value_or(QDateTime::currentMSecsSinceEpoch());
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace vantle
