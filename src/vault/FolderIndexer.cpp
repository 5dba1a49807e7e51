#include "FolderIndexer.h"

#include "FolderWalk.h"
#include "Frontmatter.h"
#include "InOrderWork.h"
#include "UnsavedCopy.h"

#include "model/DatabaseManager.h"
#include "model/TagName.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <vector>

namespace vantle {

namespace {

// The statements of each write of new and changed rows aim to last as long
// as the last commit took, within these bounds (see WriteSizer).
constexpr std::chrono::microseconds statementBudget{4000};
constexpr std::chrono::microseconds longestStatements{12000};
constexpr qsizetype firstWriteRows = 400;
constexpr qsizetype fewestWriteRows = 16;
constexpr qsizetype mostWriteRows = 4000;
// Stored rows are read, and gone rows removed, this many at a time.
constexpr qsizetype rowsPerRead = 1000;
constexpr qsizetype removalsPerWrite = 500;
// Below this many files per helper the scanning thread reads alone.
constexpr qsizetype filesPerHelper = 64;

// What the scan needs of a stored row.
struct StoredRow {
    QString id;
    QString relativePath;
    double lastModified = 0;
    bool found = false; // the scan found its file
};

// A new or changed file: what its row and tag links become.
struct Change {
    const FolderWalk::File* file = nullptr;
    QString id;   // for a new file: made just before its write
    bool isNew = false;
    // Set by the read: the time of the content read, else the walk's; none
    // for a file no longer there or no longer a regular file.
    std::optional<double> lastModified;
    TitleAndTags read;
};

// The folder's rows, read a page at a time so that no read holds the lock
// for long.
class StoredRows {
public:
    explicit StoredRows(DatabaseManager& db, const QString& folderPath) : m_db(db), m_folderPath(folderPath) {}

    // Reads the next page; false once the last one is read.
    bool readPage() {
        qsizetype got = 0;
        m_db.dbQueue().read([&](db::Connection& conn) {
            conn.forEach(QStringLiteral("SELECT rowid, id, relativePath, lastModified FROM file_index "
                                        "WHERE folderPath = ? AND rowid > ? ORDER BY rowid LIMIT ?"),
                         {m_folderPath, m_after, qint64(rowsPerRead)}, [&](const db::Row& row) {
                             m_after = row.integer("rowid");
                             rows.push_back({row.text("id"), row.text("relativePath"), row.real("lastModified"),
                                             false});
                             ++got;
                         });
        });
        return got == rowsPerRead;
    }

    std::vector<StoredRow> rows;

private:
    DatabaseManager& m_db;
    const QString& m_folderPath;
    qint64 m_after = -1;
};

// The file name without its extension.
QString fallbackTitle(const QString& relativePath) {
    const QString name = relativePath.mid(relativePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The modification time of a regular file (or a link to one).
std::optional<double> regularFileTime(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FolderWalk::lastModified(info.st_mtim);
}

// Reads the change's file for its title and tags, and the time of what was
// read; the fallback title and no tags when it cannot be read or is not UTF-8.
void readFile(const FolderWalk& walk, Change& change, const FolderIndexer::FileReader& reader) {
    const QString fallback = fallbackTitle(change.file->relativePath);
    const QByteArray path = walk.pathOf(*change.file);
    const std::optional<FolderIndexer::FileContent> content =
        reader ? reader(path) : FolderIndexer::readRegularFile(path);
    if (!content) {
        change.lastModified = change.file->lastModified ? change.file->lastModified : regularFileTime(path);
        change.read = {fallback, {}};
        return;
    }
    change.lastModified = content->lastModified;
    const std::optional<QString> text = text::strictUtf8(content->bytes);
    change.read = unsavedcopy::indexedAs(QFileInfo(change.file->relativePath).fileName(),
                                         text ? titleAndTags(*text, fallback) : TitleAndTags{fallback, {}});
}

// Reads the changed files in order, with the help of idle threads of the
// background pool when there are many, while the scanning thread writes the rows
// of the files already read. Helpers are only taken when free at once, so a
// busy pool never makes the scan wait: the scanning thread reads a file
// itself when no helper has taken it yet. Nothing here holds the database
// lock.
class FileReaders {
public:
    FileReaders(const FolderWalk& walk, QList<Change>& changes, const FolderIndexer::FileReader& reader)
        // Detached here, once: a detach racing on several threads corrupts the heap.
        : m_walk(walk), m_reader(reader), m_changes(changes.data()),
          // The pool is as large as the cores the process may use; the
          // scanning thread is one of those readers.
          m_work(size_t(changes.size()),
                 int(qMin<qsizetype>(QThread::idealThreadCount() - 1, changes.size() / filesPerHelper)),
                 [this](size_t index) { readFile(m_walk, m_changes[index], m_reader); }) {}

    // The change at `index` once its file is read; call in index order.
    const Change& at(qsizetype index) {
        m_work.waitFor(size_t(index));
        return m_changes[index];
    }

private:
    const FolderWalk& m_walk;
    const FolderIndexer::FileReader& m_reader;
    Change* const m_changes;
    InOrderWork m_work; // last: it waits for its helpers before the rest goes
};

// Tag ids for every tag name of a batch, found or created in one go. Each
// distinct spelling is normalised once: the same few names recur in many files.
class BatchTags {
public:
    BatchTags(db::Connection& conn, const Change* begin, const Change* end) {
        QStringList names; // distinct spellings, in order of first appearance
        for (const Change* change = begin; change != end; ++change) {
            for (const QString& name : change->read.tags) {
                if (!m_keyByName.contains(name)) {
                    m_keyByName.insert(name, keyOf(name));
                    names.append(name);
                }
            }
        }
        if (names.isEmpty())
            return;
        const QStringList ids = DatabaseManager::findOrCreateTagIds(conn, names);
        // The ids come in the order in which each distinct key first appears.
        qsizetype next = 0;
        for (const QString& name : std::as_const(names)) {
            const QString& key = m_keyByName[name];
            if (!key.isEmpty() && !m_ids.contains(key))
                m_ids.insert(key, ids.value(next++));
        }
    }

    // The file's tag ids in the order of its names, each once.
    QStringList idsOf(const QStringList& names) const {
        QStringList ids;
        for (const QString& name : names) {
            const QString id = m_ids.value(m_keyByName.value(name));
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        return ids;
    }

private:
    // The lower-cased normalised name; empty for a name that is no tag.
    static QString keyOf(const QString& name) {
        const std::optional<QString> normalized = normalizedTagName(name);
        return normalized ? normalized->toLower() : QString();
    }

    QHash<QString, QString> m_keyByName;
    QHash<QString, QString> m_ids;
};

// Inserts rows into one table with a statement per many rows: for a small
// row most of an INSERT's cost is the statement's own.
class RowInserter {
public:
    RowInserter(db::Connection& conn, QString insertInto, int columns, int rowsPerStatement)
        : m_conn(conn), m_insertInto(std::move(insertInto)), m_columns(columns),
          m_rowsPerStatement(rowsPerStatement) {
        m_params.reserve(size_t(columns * rowsPerStatement));
    }

    void add(std::initializer_list<db::SqlValue> row) {
        m_params.insert(m_params.end(), row);
        if (++m_rows == m_rowsPerStatement)
            flush();
    }

    void flush() {
        if (m_rows == 0)
            return;
        if (m_rows == m_rowsPerStatement && m_fullStatement.isEmpty())
            m_fullStatement = statement(m_rows);
        m_conn.execute(m_rows == m_rowsPerStatement ? m_fullStatement : statement(m_rows), m_params);
        m_params.clear();
        m_rows = 0;
    }

private:
    QString statement(int rows) const {
        const QString row = u'(' + QStringList(m_columns, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
        return m_insertInto + QStringList(rows, row).join(QStringLiteral(", "));
    }

    db::Connection& m_conn;
    QString m_insertInto;
    int m_columns;
    int m_rowsPerStatement;
    QString m_fullStatement;
    db::Params m_params;
    int m_rows = 0;
};

// The size of the next write. With the rollback journal every commit syncs
// the disk several times with the lock held, a cost that hardly depends on
// the rows written; so a write's statements may last as long as the last
// commit took (at least statementBudget, at most longestStatements): a hold
// is then at most about twice the sync, and the scan syncs no more often
// than that. A write cut short by the scheduler looks slow, so each step at
// most halves or doubles the size.
class WriteSizer {
public:
    qsizetype rows() const { return m_rows; }

    // `write` runs the transaction and calls `statements` with its body.
    template <typename Write>
    void timed(qsizetype rows, Write&& write) {
        using namespace std::chrono;
        steady_clock::duration inBody{};
        steady_clock::time_point bodyEnded;
        write([&](auto&& body) {
            const auto bodyStarted = steady_clock::now();
            body();
            bodyEnded = steady_clock::now();
            inBody = bodyEnded - bodyStarted;
        });
        const steady_clock::duration commit = steady_clock::now() - bodyEnded;
        const auto budget = std::clamp<steady_clock::duration>(commit, statementBudget, longestStatements);
        const double scale = double(budget.count()) / double(std::max<steady_clock::rep>(inBody.count(), 1));
        m_rows = std::clamp(qsizetype(double(rows) * std::clamp(scale, 0.5, 2.0)), fewestWriteRows, mostWriteRows);
    }

private:
    qsizetype m_rows = firstWriteRows;
};

// Writes the rows and tag links of changes [begin, end), whose files are
// read, in one transaction.
void writeRows(db::Connection& conn, const QString& folderPath, double createdAt, const Change* begin,
               const Change* end) {
    // The new rows first: their tag links refer to them.
    RowInserter rows(conn,
                     QStringLiteral("INSERT INTO file_index (id, folderPath, relativePath, title, contentHash, "
                                    "lastModified, createdAt) VALUES "),
                     7, 100);
    for (const Change* change = begin; change != end; ++change) {
        if (change->isNew && change->lastModified) {
            rows.add({change->id, folderPath, change->file->relativePath, change->read.title, db::SqlValue(),
                      *change->lastModified, createdAt});
        }
    }
    rows.flush();
    const BatchTags tags(conn, begin, end);

    // A new row has no tag links to clear.
    RowInserter links(conn, QStringLiteral("INSERT INTO file_tags (fileId, tagId, position) VALUES "), 3, 300);
    for (const Change* change = begin; change != end; ++change) {
        if (!change->lastModified)
            continue; // gone since the walk
        if (change->isNew) {
            const QStringList ids = tags.idsOf(change->read.tags);
            for (qsizetype position = 0; position < ids.size(); ++position)
                links.add({change->id, ids.at(position), qint64(position)});
            continue;
        }
        links.flush(); // the links keep the order of their files
        conn.execute(QStringLiteral("UPDATE file_index SET title = ?, lastModified = ? WHERE id = ?"),
                     {change->read.title, *change->lastModified, change->id});
        if (conn.changes() == 0)
            continue; // removed meanwhile (by a file tool)
        DatabaseManager::replaceFileTags(conn, change->id, tags.idsOf(change->read.tags));
    }
    links.flush();
}

// Removes the rows; a duplicate's card links move to the row kept for its
// path first.
void removeRows(DatabaseManager& db, const QList<std::pair<QString, QString>>& removals) {
    for (qsizetype start = 0; start < removals.size(); start += removalsPerWrite) {
        db.dbQueue().write([&](db::Connection& conn) {
            for (const auto& [id, keptId] : removals.mid(start, removalsPerWrite)) {
                if (!keptId.isEmpty())
                    conn.execute(QStringLiteral("INSERT INTO card_files (cardId, fileId, linkedAt, isSource)\n"
                                                "SELECT cardId, ?, linkedAt, isSource FROM card_files WHERE fileId = ?\n"
                                                "ON CONFLICT(cardId, fileId) DO UPDATE SET\n"
                                                "    isSource = MAX(card_files.isSource, excluded.isSource)"),
                                 {keptId, id});
                conn.execute(QStringLiteral("DELETE FROM file_index WHERE id = ?"), {id});
            }
        });
    }
}

} // namespace

void FolderIndexer::indexFolder(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return; // the rows of a vanished folder stay

    // A folder without rows is indexed for the first time: the scan reads
    // every file it finds and takes the times from the reads. Otherwise the
    // rest of the stored rows are read while the folder is walked.
    StoredRows stored(m_db, path);
    std::future<void> rest;
    if (stored.readPage())
        rest = std::async(std::launch::async, [&stored] {
            while (stored.readPage()) {
            }
        });
    const bool firstIndex = stored.rows.empty();
    const FolderWalk walk =
        FolderWalk::walk(path, firstIndex ? FolderWalk::Times::leftToReader : FolderWalk::Times::looked);
    if (rest.valid())
        rest.get();
    std::vector<StoredRow>& rows = stored.rows;
    QHash<QString, StoredRow*> rowByPath;
    rowByPath.reserve(qsizetype(rows.size()));
    QList<std::pair<QString, QString>> removals; // row id, id of the row that takes its links
    for (StoredRow& row : rows) {
        // One row per relative path; a second row of a path (left by an
        // earlier overlap of two scans) gives its card links to the first.
        if (const auto kept = rowByPath.constFind(row.relativePath); kept != rowByPath.constEnd())
            removals.append({row.id, (*kept)->id});
        else
            rowByPath.insert(row.relativePath, &row);
    }

    QList<Change> changes;
    changes.reserve(walk.files.size());
    for (const FolderWalk::File& file : walk.files) {
        StoredRow* row = rowByPath.value(file.relativePath);
        if (row) {
            row->found = true;
            if (row->lastModified == file.lastModified)
                continue;
        }
        changes.append(Change{&file, row ? row->id : QString(), row == nullptr, {}, {}});
    }

    // Only files really gone lose their rows: not those in folders that
    // could not be listed.
    for (const StoredRow* row : std::as_const(rowByPath)) {
        if (!row->found && !walk.isInUnlistedFolder(row->relativePath))
            removals.append({row->id, QString()});
    }
    if (stopped())
        return;
    removeRows(m_db, removals);
    if (changes.isEmpty())
        return;

    // Each write waits for its files outside the lock, then holds it only for
    // its statements, while the helpers read on.
    const double createdAt = Clock::now();
    FileReaders readers(walk, changes, m_reader);
    WriteSizer sizer;
    for (qsizetype start = 0; start < changes.size();) {
        if (stopped())
            return;
        const qsizetype end = std::min(changes.size(), start + sizer.rows());
        for (qsizetype i = start; i < end; ++i) {
            readers.at(i);
            // In the order written, so the new rows land together at the
            // end of the id index rather than on most of its pages.
            if (Change& change = changes.data()[i]; change.isNew)
                change.id = newTimeOrderedUuidString();
        }
        const Change* first = changes.constData() + start;
        const Change* last = changes.constData() + end;
        sizer.timed(end - start, [&](auto&& statements) {
            m_db.dbQueue().write(
                [&](db::Connection& conn) { statements([&] { writeRows(conn, path, createdAt, first, last); }); });
        });
        start = end;
    }
}

std::optional<FolderIndexer::FileContent> FolderIndexer::readRegularFile(const QByteArray& path) {
    // Non-blocking, so a path swapped for a pipe cannot stall the scan.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<FileContent> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Room for one byte more than the size: a read that stops short of
        // it at exactly the size has reached the end, and the usual second
        // read for the end is saved. A file that grew meanwhile is read on.
        const qsizetype size = qsizetype(info.st_size);
        QByteArray bytes(size + 1, Qt::Uninitialized);
        qsizetype length = 0;
        for (;;) {
            if (length == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t got = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            length += got;
            if (got == 0 || (length == size && length < bytes.size())) {
                bytes.truncate(length);
                content = FileContent{std::move(bytes), FolderWalk::lastModified(info.st_mtim)};
                break;
            }
        }
    }
    ::close(fd);
    return content;
}

std::optional<double> FolderIndexer::lastModified(const QString& filePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return std::nullopt;
    return FolderWalk::lastModified(info.st_mtim);
}

} // namespace vantle
