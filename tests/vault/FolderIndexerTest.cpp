#include "IndexFixture.h"

#include "vault/FileWatcher.h"
#include "vault/FolderIndexer.h"
#include "vault/FolderWalk.h"
#include "vault/SerialQueue.h"

#include "db/SqlError.h"
#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "support/PoolThreadsTaken.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace vantle;

namespace {

constexpr double referenceDate = 978307200; // 2001-01-01 in seconds since 1970

using test::PoolThreadsTaken;

class FolderIndexerTest : public test::IndexFixture {
protected:
    void TearDown() override { Clock::setSourceForTesting({}); }

    void scan() { watcher.indexFolderSync(root); }

    FileWatcher watcher{db};
};

TEST_F(FolderIndexerTest, IndexesTheMarkdownFilesOfTheTreeOnly) {
    for (const char* path : {"a.md", "B.MARKDOWN", "c.mdx", "d.txt", "README", ".hidden.md", "node_modules/x.md",
                             ".git/y.md", "Build/z.md", "build/skipped.md", "sub/e.md", "sub/.venv/v.md",
                             "sub/deeper/f.Md", "sub/deeper/target/t.md", "sub/deeper/notes.md.bak"})
        write(path, "text");
    write("a.md", "# A", 1.7e9 + 0.25);
    Clock::setSourceForTesting([] { return 1.75e9; });

    watcher.indexFolderSync(root + "/"); // the path is kept exactly as given
    const QList<FileEntry> found = db.fetchFiles(root + "/");
    QStringList paths;
    for (const FileEntry& row : found) {
        paths << row.relativePath;
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$").match(row.id).hasMatch());
        EXPECT_EQ(row.contentHash, std::nullopt);
        EXPECT_EQ(row.createdAt, 1.75e9);
    }
    paths.sort();
    EXPECT_EQ(paths, QStringList({"B.MARKDOWN", "Build/z.md", "a.md", "c.mdx", "sub/deeper/f.Md", "sub/e.md"}));
    EXPECT_TRUE(db.fetchFiles(root).isEmpty());

    const auto a = std::find_if(found.begin(), found.end(), [](const FileEntry& r) { return r.relativePath == "a.md"; });
    ASSERT_NE(a, found.end());
    EXPECT_EQ(a->lastModified, 1.7e9 + 0.25 - referenceDate);
    EXPECT_EQ(FolderIndexer::lastModified(pathOf("a.md")), a->lastModified);
    EXPECT_EQ(a->title, "A");
}

// The root's subfolders are walked on several threads; the files still come
// depth first, names in byte order, as one thread finds them.
TEST_F(FolderIndexerTest, TheWalkGoesDepthFirstInNameOrder) {
    QStringList expected{"a.md"};
    for (int folder = 0; folder < 12; ++folder) {
        const QString name = QString("f%1").arg(folder, 2, 10, QChar('0'));
        expected << name + "/n0.md" << name + "/n1.md" << name + "/z/deep.md";
    }
    expected << "m.md";
    for (const QString& path : std::as_const(expected))
        write(path, "# Note");
    QStringList walked;
    for (const FolderWalk::File& file : FolderWalk::walk(root).files)
        walked << file.relativePath;
    EXPECT_EQ(walked, expected);
}

TEST_F(FolderIndexerTest, TakesTitleAndTagsFromTheText) {
    struct Case {
        const char* path;
        QByteArray content;
        const char* title;
        QStringList tags;
    };
    const Case cases[] = {
        {"notes/2024-05-01.md", "plain words", "2024-05-01", {}},
        {"a.b.md", "", "a.b", {}},
        {"heading.md", "intro\n# The Title \nmore\n# Second\n", "The Title", {}},
        {"other.md", "---\ntags: [work]\n---\nbody\n", "other", {"work"}},
        {"tagged.md", "---\ntags:\n  - Work\n  - work\n  - Home\n---\n# T\n", "T", {"work", "Home"}},
        {"latin1.md", "---\ntags: [x]\n---\n# Caf\xe9\n", "latin1", {}},
        // Copies of unsaved words are never listed as twins of their notes.
        {"notes/plan (unsaved).md", "---\ntags: [work]\n---\n# Plan\n", "Plan (unsaved copy)", {}},
        {"notes/plan (unsaved 2).md", "no heading", "plan (unsaved 2)", {}},
        {"a - plan (unsaved 12).md", "# Plan\n", "Plan (unsaved copy)", {}},
        {"plan (unsaved draft).md", "---\ntags: [x]\n---\n# Draft\n", "Draft", {"x"}},
    };
    for (const Case& c : cases)
        write(c.path, c.content);
    scan();

    const auto byPath = rows();
    ASSERT_EQ(byPath.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(byPath.value(c.path).title, c.title);
        // "other.md" is read first, so its spelling names the shared tag.
        EXPECT_EQ(tagNames(byPath.value(c.path).id), c.tags);
    }
    EXPECT_EQ(db.fetchTags(byPath.value("other.md").id).front().id,
              db.fetchTags(byPath.value("tagged.md").id).front().id);
}

TEST_F(FolderIndexerTest, RescanWithoutChangesWritesNothingAndAChangeRewritesOnlyItsFile) {
    for (int i = 0; i < 20; ++i)
        write(QString("n%1/file%2.md").arg(i % 3).arg(i), QString("---\ntags: [t%1]\n---\n# F%1\n").arg(i).toUtf8(),
              1.7e9 + i);
    scan();
    const auto before = rows();
    ASSERT_EQ(before.size(), 20);

    const qint64 changes = totalChanges();
    scan();
    FolderIndexer(db).indexFolder(root);
    EXPECT_EQ(totalChanges(), changes);

    write("n1/file4.md", "---\ntags: [t4, fresh]\n---\n# Renamed title\n", 1.7e9 + 100);
    scan();
    EXPECT_GT(totalChanges(), changes);
    const auto after = rows();
    for (auto row = before.cbegin(); row != before.cend(); ++row) {
        if (row.key() == "n1/file4.md")
            continue;
        EXPECT_EQ(after.value(row.key()), row.value()) << row.key().toStdString();
        EXPECT_EQ(tagNames(row->id), QStringList{QString(row->title).replace("F", "t")});
    }
    const FileEntry changed = after.value("n1/file4.md");
    EXPECT_EQ(changed.id, before.value("n1/file4.md").id);
    EXPECT_EQ(changed.createdAt, before.value("n1/file4.md").createdAt);
    EXPECT_EQ(changed.title, "Renamed title");
    EXPECT_EQ(changed.lastModified, 1.7e9 + 100 - referenceDate);
    EXPECT_EQ(tagNames(changed.id), QStringList({"t4", "fresh"}));
}

// More rows than one page of the stored rows: a rescan of the unchanged
// folder reads each row once, across the page's edge, and keeps them all.
TEST_F(FolderIndexerTest, ARescanOfMoreThanAPageOfRowsKeepsEveryRow) {
    constexpr int count = 1003;
    for (int i = 0; i < count; ++i)
        write(QString("n%1.md").arg(i, 4, 10, QChar('0')), QString("# N%1\n").arg(i).toUtf8(), 1.7e9 + i);
    scan();
    const auto before = rows();
    ASSERT_EQ(before.size(), count);
    const qint64 changes = totalChanges();
    scan();
    FolderIndexer(db).indexFolder(root);
    EXPECT_EQ(totalChanges(), changes) << "an unchanged folder writes nothing";
    EXPECT_EQ(rows(), before);
}

// Enough files to be read on several threads and written with several
// multi-row statements, each with a partly filled last one.
TEST_F(FolderIndexerTest, AFolderOfManyFilesGetsEveryRowAndTagRight) {
    constexpr int count = 357;
    for (int i = 0; i < count; ++i) {
        const QString tags = i % 2 ? QString("[t%1]").arg(i % 7) : QString("[t%1, Even]").arg(i % 7);
        write(QString("many/n%1.md").arg(i), QString("---\ntags: %1\n---\n# Title %2\n").arg(tags).arg(i).toUtf8());
    }
    write("many/zz.md", "---\ntags: [even, new]\n---\n# Last\n"); // read last
    scan();

    const auto byPath = rows();
    ASSERT_EQ(byPath.size(), count + 1);
    for (int i = 0; i < count; ++i) {
        const FileEntry row = byPath.value(QString("many/n%1.md").arg(i));
        EXPECT_EQ(row.title, QString("Title %1").arg(i));
        const QStringList tags = i % 2 ? QStringList{QString("t%1").arg(i % 7)}
                                       : QStringList{QString("t%1").arg(i % 7), "Even"};
        EXPECT_EQ(tagNames(row.id), tags) << i;
    }
    const QString last = byPath.value("many/zz.md").id;
    EXPECT_EQ(tagNames(last), QStringList({"Even", "new"}));
    EXPECT_EQ(db.fetchTags(last).front().id, db.fetchTags(byPath.value("many/n0.md").id).at(1).id);
}

TEST_F(FolderIndexerTest, FilesGoneLoseRowTagsAndLinksAndARenamedFileIsNew) {
    write("a.md", "---\ntags: [x]\n---\n");
    write("b.md", "---\ntags: [y]\n---\n");
    write("keep.md", "# Keep");
    scan();
    const auto before = rows();
    addCard("card");
    for (const char* path : {"a.md", "b.md", "keep.md"})
        db.linkFile("card", before.value(path).id, false);

    ASSERT_TRUE(QFile::remove(pathOf("a.md")));
    ASSERT_TRUE(QFile::rename(pathOf("b.md"), pathOf("c.md")));
    scan();

    const auto after = rows();
    EXPECT_EQ(after.keys(), QStringList({"c.md", "keep.md"}));
    EXPECT_NE(after.value("c.md").id, before.value("b.md").id);
    EXPECT_EQ(tagNames(after.value("c.md").id), QStringList{"y"});
    const QList<FileEntry> linked = db.fetchLinkedFiles("card");
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked.front().relativePath, "keep.md");
    EXPECT_FALSE(db.fetchTagsByFile().contains(before.value("a.md").id));
}

TEST_F(FolderIndexerTest, AFolderThatCannotBeListedKeepsItsRowsTagsAndLinks) {
    write("top.md", "# Top");
    write("gone.md", "# Gone");
    write("private/x.md", "---\ntags: [secret]\n---\n# X\n");
    write("private/deeper/y.md", "# Y");
    write("privately.md", "# Not inside private/");
    scan();
    const auto before = rows();
    ASSERT_EQ(before.size(), 5);
    addCard("card");
    db.linkFile("card", before.value("private/x.md").id, true);

    ASSERT_TRUE(QFile::remove(pathOf("gone.md")));
    ASSERT_TRUE(QFile::remove(pathOf("privately.md")));
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf("private")).constData(), 0), 0);
    {
        test::WithoutPermissionOverride refused;
        FolderIndexer(db).indexFolder(root);
    }
    auto after = rows();
    EXPECT_EQ(after.keys(), QStringList({"private/deeper/y.md", "private/x.md", "top.md"}));
    EXPECT_EQ(after.value("private/x.md"), before.value("private/x.md"));
    EXPECT_EQ(tagNames(after.value("private/x.md").id), QStringList{"secret"});
    EXPECT_EQ(db.fetchLinkedFiles("card").size(), 1);

    // The whole folder unlistable: every row stays.
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf("private")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0), 0);
    ASSERT_TRUE(QFile::remove(pathOf("top.md")));
    const qint64 changes = totalChanges();
    {
        test::WithoutPermissionOverride refused;
        FolderIndexer(db).indexFolder(root);
    }
    EXPECT_EQ(totalChanges(), changes);

    // Listable again: only what is really gone goes.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    ASSERT_TRUE(QFile::remove(pathOf("private/deeper/y.md")));
    scan();
    after = rows();
    EXPECT_EQ(after.keys(), QStringList({"private/x.md"}));
    EXPECT_EQ(db.fetchLinkedFiles("card").size(), 1);
}

TEST_F(FolderIndexerTest, AFileThatCannotBeReadGetsItsNameAsTitleAndNoTags) {
    write("locked.md", "---\ntags: [a, b]\n---\n# Locked\n", 1.7e9);
    scan();
    ASSERT_EQ(tagNames(rows().value("locked.md").id), QStringList({"a", "b"}));

    ASSERT_EQ(::chmod(QFile::encodeName(pathOf("locked.md")).constData(), 0), 0);
    setModified("locked.md", 1.7e9 + 5);
    {
        test::WithoutPermissionOverride refused;
        FolderIndexer(db).indexFolder(root);
    }
    const FileEntry row = rows().value("locked.md");
    EXPECT_EQ(row.title, "locked");
    EXPECT_TRUE(tagNames(row.id).isEmpty());
}

// A first index takes each file's time from its read. A file it cannot read
// still gets a row with its time; one gone or no longer a regular file by
// the time it is read gets none.
TEST_F(FolderIndexerTest, AFirstIndexKnowsFilesByTheirReads) {
    write("locked.md", "# Locked\n", 1.7e9 + 1);
    write("gone.md", "# Gone\n", 1.7e9 + 2);
    write("swapped.md", "# Swapped\n", 1.7e9 + 3);
    write("plain.md", "# Plain\n", 1.7e9 + 4);
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf("locked.md")).constData(), 0), 0);
    FolderIndexer indexer(db);
    indexer.setFileReader([&](const QByteArray& path) {
        if (path.endsWith("/gone.md")) {
            EXPECT_EQ(::unlink(path.constData()), 0);
        } else if (path.endsWith("/swapped.md")) {
            EXPECT_TRUE(::unlink(path.constData()) == 0 && ::mkfifo(path.constData(), 0600) == 0);
        }
        return FolderIndexer::readRegularFile(path);
    });
    {
        // Few files: the scanning thread reads them all, without the override.
        test::WithoutPermissionOverride refused;
        indexer.indexFolder(root);
    }
    const QMap<QString, FileEntry> found = rows();
    EXPECT_EQ(found.keys(), QStringList({"locked.md", "plain.md"}));
    EXPECT_EQ(found.value("locked.md").title, "locked");
    EXPECT_EQ(found.value("locked.md").lastModified, 1.7e9 + 1 - referenceDate);
    EXPECT_EQ(found.value("plain.md").title, "Plain");
    EXPECT_EQ(found.value("plain.md").lastModified, 1.7e9 + 4 - referenceDate);
}

// The plain reader reads a file whole whatever its size, also one that holds
// more than its size says (as files of /proc do), and refuses what is not a
// regular file without blocking.
TEST_F(FolderIndexerTest, ThePlainReaderReadsRegularFilesWhole) {
    for (const qsizetype size : {0, 1, 4095, 4096, 200000}) {
        QByteArray content(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        write("f.md", content, 1.7e9);
        const auto read = FolderIndexer::readRegularFile(QFile::encodeName(pathOf("f.md")));
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(read->bytes, content) << size;
        EXPECT_EQ(read->lastModified, 1.7e9 - referenceDate) << size;
    }

    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    ASSERT_TRUE(S_ISREG(info.st_mode) && info.st_size == 0);
    const auto status = FolderIndexer::readRegularFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->bytes.startsWith("Name:")) << status->bytes.left(40).constData();
    EXPECT_TRUE(status->bytes.endsWith('\n'));

    const QByteArray fifo = QFile::encodeName(pathOf("pipe.md"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_FALSE(FolderIndexer::readRegularFile(fifo));
    EXPECT_FALSE(FolderIndexer::readRegularFile(QFile::encodeName(pathOf("missing.md"))));
}

TEST_F(FolderIndexerTest, AFileThatIsNotUtf8GetsItsNameAsTitleAndNoTags) {
    // Bad bytes inside, and a sequence cut off at the very end of the file.
    write("inside.md", "---\ntags: [a]\n---\n# Caf\xe9 notes\n", 1.7e9);
    write("cut.md", "---\ntags: [a]\n---\n# Caf\xc3", 1.7e9);
    scan();
    for (const QString& name : {QStringLiteral("inside"), QStringLiteral("cut")}) {
        SCOPED_TRACE(name.toStdString());
        const FileEntry row = rows().value(name + ".md");
        EXPECT_EQ(row.title, name);
        EXPECT_TRUE(tagNames(row.id).isEmpty());
    }
}

TEST_F(FolderIndexerTest, AMissingFolderOrAFileIsLeftAlone) {
    write("a.md", "# A");
    scan();
    const auto before = rows();
    const qint64 changes = totalChanges();

    ASSERT_TRUE(QDir().rename(root, root + "-moved"));
    EXPECT_NO_THROW(scan());
    EXPECT_NO_THROW(watcher.indexFolderSync(root + "-moved/a.md"));
    EXPECT_EQ(totalChanges(), changes);
    EXPECT_EQ(rows(), before);
}

TEST_F(FolderIndexerTest, LinkedFilesCountOnceUnderTheirTargetsName) {
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside + "/folder"));
    QFile target(outside + "/Target Note.md");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("# From outside");
    target.close();
    write("sub/inside.md", "# Inside");
    write("sub/other.md", "# Other");
    ASSERT_TRUE(QFile::link(outside + "/Target Note.md", pathOf("sub/link.md")));
    ASSERT_TRUE(QFile::link(pathOf("sub/inside.md"), pathOf("a-link-inside.md")));
    ASSERT_TRUE(QFile::link(outside + "/folder", pathOf("folder.md")));
    ASSERT_TRUE(QFile::link(outside + "/missing.md", pathOf("dangling.md")));
    scan();

    const auto byPath = rows();
    EXPECT_EQ(byPath.keys(), QStringList({"Target Note.md", "sub/inside.md", "sub/other.md"}));
    EXPECT_EQ(byPath.value("Target Note.md").title, "From outside");
    const qint64 changes = totalChanges();
    scan();
    EXPECT_EQ(totalChanges(), changes);
}

// A link in a subfolder that names a file of the folder: the folder's own
// walk has no link, the subfolder's walk has one, and the path counts once.
TEST_F(FolderIndexerTest, ALinkOnlyInASubfolderToAFileOfTheFolderCountsOnce) {
    write("a.md", "# A");
    write("sub/b.md", "# B");
    ASSERT_TRUE(QFile::link(pathOf("a.md"), pathOf("sub/link.md")));
    scan();
    EXPECT_EQ(rows().keys(), QStringList({"a.md", "sub/b.md"}));
    EXPECT_EQ(db.fetchFiles(root).size(), 2);
    const qint64 changes = totalChanges();
    scan();
    EXPECT_EQ(totalChanges(), changes);
    EXPECT_EQ(db.fetchFiles(root).size(), 2);
}

// Links that lead nowhere are skipped, and their failed look-ups must not make
// the end of the listing read as a listing failure: each kind alone in a
// subfolder (so it is surely the last entry read there) and all in the root.
TEST_F(FolderIndexerTest, LinksThatLeadNowhereDoNotKeepTheRowsOfDeletedNotes) {
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside + "/locked"));
    QFile lockedTarget(outside + "/locked/target.md");
    ASSERT_TRUE(lockedTarget.open(QIODevice::WriteOnly));
    lockedTarget.close();
    const struct {
        const char* name;
        std::function<bool(const QString& link)> make;
    } kinds[] = {
        {"dangling", [&](const QString& link) { return QFile::link(outside + "/missing.md", link); }},
        {"self", [](const QString& link) { return QFile::link(link, link); }},
        // Its folder refuses the look-up; root is refused too while
        // WithoutPermissionOverride lives.
        {"unreadable", [&](const QString& link) { return QFile::link(outside + "/locked/target.md", link); }},
    };
    write("kept.md", "# Kept");
    write("gone.md", "# Gone");
    for (const auto& kind : kinds) {
        write(QString("%1/gone.md").arg(kind.name), "# Gone");
        ASSERT_TRUE(kind.make(pathOf(QString("%1/bad.md").arg(kind.name)))) << kind.name;
        ASSERT_TRUE(kind.make(pathOf(QString("bad-%1.md").arg(kind.name)))) << kind.name;
    }
    scan();
    // The readable target counts once, under its own name.
    ASSERT_EQ(rows().keys(), QStringList({"dangling/gone.md", "gone.md", "kept.md", "self/gone.md", "target.md",
                                          "unreadable/gone.md"}));

    ASSERT_TRUE(QFile::remove(pathOf("gone.md")));
    for (const auto& kind : kinds)
        ASSERT_TRUE(QFile::remove(pathOf(QString("%1/gone.md").arg(kind.name))));
    ASSERT_EQ(::chmod(QFile::encodeName(outside + "/locked").constData(), 0), 0);
    {
        test::WithoutPermissionOverride refused;
        FolderIndexer(db).indexFolder(root);
    }
    ::chmod(QFile::encodeName(outside + "/locked").constData(), 0755);
    EXPECT_EQ(rows().keys(), QStringList({"kept.md"}));
}

TEST_F(FolderIndexerTest, TwoRowsOfOnePathBecomeOneThatKeepsBothLinks) {
    write("a.md", "# A", 1.7e9);
    addCard("first");
    addCard("second");
    for (const char* id : {"ROW-1", "ROW-2"}) {
        db.insertFileEntry(FileEntry{id, root, "a.md", "A", std::nullopt, 1.7e9 - referenceDate, 1.0});
    }
    db.linkFile("first", "ROW-1", false);
    db.linkFile("second", "ROW-2", true);
    db.linkFile("first", "ROW-2", true);
    scan();

    const auto byPath = rows();
    ASSERT_EQ(byPath.size(), 1);
    EXPECT_EQ(byPath.value("a.md").id, "ROW-1");
    EXPECT_EQ(db.fetchLinkedFiles("first").size(), 1);
    EXPECT_EQ(db.fetchLinkedFiles("second").value(0).id, "ROW-1");
    EXPECT_EQ(db.fetchSourceFilesByCard().keys().size(), 2); // both links are now source links of ROW-1
}

TEST_F(FolderIndexerTest, ScansOfOneFolderFromManyCallersNeverOverlap) {
    for (int i = 0; i < 60; ++i)
        write(QString("d%1/f%2.md").arg(i % 4).arg(i), QString("---\ntags: [t%1]\n---\n").arg(i % 5).toUtf8());
    FileWatcher second(db); // as the agents' file tool would make

    EXPECT_EQ(&FileWatcher::indexQueue(root), &second.indexQueue(root));
    EXPECT_NE(&FileWatcher::indexQueue(root), &FileWatcher::indexQueue(root + "/"));
    EXPECT_TRUE(FileWatcher::indexQueue(root).label().startsWith("vantle.file-watcher.index."));
    bool ok = false;
    FileWatcher::indexQueue(root).label().mid(26).toLongLong(&ok);
    EXPECT_TRUE(ok);

    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(watcher.indexFolderAsync(root));
        tasks.push_back(second.indexFolderAsync(root));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { (i % 2 ? watcher : second).indexFolderSync(root); });
    for (auto& task : tasks)
        EXPECT_NO_THROW(test::await(std::move(task), 20000));
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(rows().size(), 60); // rows() fails on a second row of a path
    EXPECT_EQ(db.fetchTagsByFile().size(), 60);
}

TEST_F(FolderIndexerTest, DatabaseErrorsReachTheCaller) {
    write("a.md", "# A");
    db.dbQueue().write([](db::Connection& c) {
        c.execute("CREATE TRIGGER refuse BEFORE INSERT ON file_index BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_THROW(watcher.indexFolderSync(root), db::SqlError);
    EXPECT_THROW(test::await(watcher.indexFolderAsync(root), 20000), db::SqlError);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FolderIndexerTest, AScanQueuedBeforeTheWatcherEndsDoesNotRun) {
    write("a.md", "# A");
    auto ending = std::make_unique<FileWatcher>(db);
    QSemaphore hold;
    FileWatcher::indexQueue(root).async([&] { hold.acquire(); });
    QCoro::Task<void> task = ending->indexFolderAsync(root);
    ending.reset();
    hold.release();
    EXPECT_NO_THROW(test::await(std::move(task), 20000));
    EXPECT_TRUE(rows().isEmpty());
}

// A file read that does not end (a slow disk, a network folder) holds up
// the scan, not the database: a board write and a card read finish meanwhile.
TEST_F(FolderIndexerTest, AFileReadHeldOpenLeavesTheDatabaseToOthers) {
    // Few files: the scanning thread reads them all itself, so while the
    // slow read lasts it is the scan that waits.
    for (int i = 0; i < 20; ++i)
        write(QString("n%1.md").arg(i, 3, 10, QChar(u'0')), "---\ntags: [t]\n---\n# N\n");
    write("slow.md", "# Slow\n");
    QSemaphore reading;
    QSemaphore release;
    FolderIndexer indexer(db);
    indexer.setFileReader([&](const QByteArray& path) {
        if (path.endsWith("/slow.md")) {
            reading.release();
            release.acquire();
        }
        return FolderIndexer::readRegularFile(path);
    });
    std::thread scan([&] { indexer.indexFolder(root); });
    ASSERT_TRUE(reading.tryAcquire(1, 30000));

    // On a thread of its own, so a held lock shows as a time-out, not a hang.
    std::atomic<bool> finished{false};
    std::optional<Card> card;
    std::thread other([&] {
        db.insertColumn(Column{"column", "Column", 0, ColumnType::standard, 0});
        Card written;
        written.id = "meanwhile";
        written.columnId = "column";
        written.title = "Written meanwhile";
        db.insertCard(written);
        card = db.fetchCard("meanwhile");
        finished = true;
    });
    const bool done = [&] {
        for (int waited = 0; waited < 10000 && !finished; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return finished.load();
    }();
    EXPECT_TRUE(done) << "the write and the read waited for the file read";
    release.release();
    other.join();
    scan.join();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Written meanwhile");
    EXPECT_EQ(rows().size(), 21);
    EXPECT_EQ(rows().value("slow.md").title, "Slow");
}

// Two first indexes reading many files at once never take the last thread
// of the background pool: a screen's short read (a board reload, a file
// opened) still runs while every index read is held.
TEST_F(FolderIndexerTest, IndexReadsLeaveAThreadOfTheBackgroundPoolFree) {
    const QString other = root + "-other";
    const int files = int(64 * QThread::idealThreadCount());
    for (int i = 0; i < files; ++i) {
        write(QString("a/f%1.md").arg(i), "# A\n");
        write(QString("../notes-other/b/f%1.md").arg(i), "# B\n");
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int reading = 0;
    const auto reader = [&](const QByteArray& path) {
        std::unique_lock lock(mutex);
        ++reading;
        changed.notify_all();
        changed.wait(lock, [&] { return !held; });
        return FolderIndexer::readRegularFile(path);
    };
    FolderIndexer first(db);
    FolderIndexer second(db);
    first.setFileReader(reader);
    second.setFileReader(reader);
    std::thread scanFirst([&] { first.indexFolder(root); });
    std::thread scanSecond([&] { second.indexFolder(other); });
    {
        // Both scanning threads read, and so do whatever helpers they took.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reading >= 2; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    QSemaphore ran;
    BackgroundPool::instance()->start([&] { ran.release(); });
    const bool ranMeanwhile = ran.tryAcquire(1, 5000);
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    changed.notify_all();
    scanFirst.join();
    scanSecond.join();
    EXPECT_TRUE(ranMeanwhile) << "the index's readers took every thread of the pool";
    if (!ranMeanwhile)
        ran.tryAcquire(1, 30000); // not gone before the task that uses it
    EXPECT_EQ(db.fetchFiles(root).size(), files);
    EXPECT_EQ(db.fetchFiles(other).size(), files);
}

// A pool with no thread to spare when the scan starts (a walk's helper
// still ending, say) lends one as soon as it is free: the scan does not read
// alone to the end.
TEST_F(FolderIndexerTest, AHelperBusyWhenTheScanStartsJoinsOnceFree) {
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the scan reads alone";
    const int files = 512;
    for (int i = 0; i < files; ++i)
        write(QString("a/f%1.md").arg(i), "# A\n");
    PoolThreadsTaken taken(BackgroundPool::instance()->maxThreadCount() - 1);

    std::mutex mutex;
    std::vector<std::thread::id> readers;
    const auto reader = [&](const QByteArray& path) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::lock_guard lock(mutex);
        readers.push_back(std::this_thread::get_id());
        return FolderIndexer::readRegularFile(path);
    };
    FolderIndexer indexer(db);
    indexer.setFileReader(reader);
    std::thread::id scanning;
    std::thread scan([&] {
        scanning = std::this_thread::get_id();
        indexer.indexFolder(root);
    });
    // Under way, with every spare thread of the pool taken; then they free.
    const bool underWay = test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return readers.size() >= 16;
    });
    taken.release();
    scan.join();
    ASSERT_TRUE(underWay) << "the scan did not start reading";
    const auto byHelpers =
        std::count_if(readers.begin(), readers.end(), [&](std::thread::id id) { return id != scanning; });
    EXPECT_GT(byHelpers, 0) << "the scan read all " << readers.size() << " files alone";
    EXPECT_EQ(db.fetchFiles(root).size(), files);
}

// While a helper is still reading the file the scan waits for, the scan reads
// the next ones itself: with one helper the two share the reads, and a
// helper held up does not hold up the scan.
TEST_F(FolderIndexerTest, TheScanReadsOnWhileAHelperReadsTheFileItWaitsFor) {
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the scan reads alone";
    const int files = 300;
    for (int i = 0; i < files; ++i)
        write(QString("f%1.md").arg(i, 3, 10, QChar(u'0')), "# F\n");
    std::atomic<int> readByScan{0};
    std::atomic<int> held{-1}; // the number of the file a helper was held on
    std::atomic<bool> helperFreed{false};
    thread_local bool isScan = false;
    const auto reader = [&](const QByteArray& path) {
        if (isScan) {
            // Slow enough for a helper to join long before the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++readByScan;
        } else if (int none = -1; held.compare_exchange_strong(none, path.right(6).left(3).toInt())) {
            // The first read a helper makes waits until the scan has read
            // on without it.
            const int until = readByScan + 20;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (readByScan < until && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            helperFreed = readByScan >= until;
        }
        return FolderIndexer::readRegularFile(path);
    };
    // One helper: the pool's other spare threads are taken.
    PoolThreadsTaken taken(BackgroundPool::instance()->maxThreadCount() - 2);
    FolderIndexer indexer(db);
    indexer.setFileReader(reader);
    std::thread scan([&] {
        isScan = true;
        indexer.indexFolder(root);
    });
    scan.join();
    taken.release();
    ASSERT_GE(held, 0) << "no helper read a file";
    ASSERT_LT(held, files - 20) << "the helper joined too late to tell";
    EXPECT_TRUE(helperFreed) << "the scan waited for the held read of f" << held << ".md, having read "
                             << readByScan << " files";
    EXPECT_EQ(db.fetchFiles(root).size(), files);
}

// The first index of a big folder writes in many short transactions: no hold
// of the lock comes near the length of the scan. One hold may meet a slow
// disk's sync (a busy machine's other tests), so the second longest counts.
TEST_F(FolderIndexerTest, TheFirstIndexHoldsTheLockOnlyBriefly) {
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i)
        write(QString("d%1/f%2.md").arg(i % 7).arg(i),
              QString("---\ntags: [t%1, shared]\n---\n# Note %2\n\nwords\n").arg(i % 13).arg(i).toUtf8());
    // Called with the lock held, so the lock itself guards the list.
    std::vector<std::chrono::steady_clock::duration> holds;
    db.dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration held) { holds.push_back(held); });
    const auto started = std::chrono::steady_clock::now();
    scan();
    const auto scanned = std::chrono::steady_clock::now() - started;
    db.dbQueue().setLockHoldProbe({});

    ASSERT_EQ(rows().size(), files);
    ASSERT_GE(holds.size(), 5u) << "the rows went in a few long writes";
    std::sort(holds.begin(), holds.end(), std::greater<>());
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    EXPECT_LT(holds[1] * 5, scanned) << "holds of " << ms(holds[0]) << " and " << ms(holds[1]) << " ms in a "
                                     << ms(scanned) << " ms scan";
}

// A scan killed halfway, with no warning, leaves a database that opens
// clean: each file's row is there with all its tags or not at all, and the
// next scan writes the rest.
TEST_F(FolderIndexerTest, AScanKilledHalfwayLeavesAConsistentDatabase) {
#if defined(__SANITIZE_THREAD__)
    // The race detector stops a threaded process that starts a child; the
    // checked build runs this one.
    GTEST_SKIP() << "starts a child process, which the race detector does not follow";
#endif
    constexpr int files = 3000;
    if (const QByteArray dataHome = qgetenv("VANTLE_TEST_KILLED_SCAN_DATA"); !dataHome.isEmpty()) {
        // In the child: the process dies while the scan reads and writes.
        qputenv("XDG_DATA_HOME", dataHome);
        DatabaseManager onDisk(false);
        // Some writes in, the next one is cut off somewhere.
        int holds = 0;
        onDisk.dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration) {
            if (++holds == 4)
                std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ::kill(::getpid(), SIGKILL);
                }).detach();
        });
        FolderIndexer(onDisk).indexFolder(QString::fromUtf8(qgetenv("VANTLE_TEST_KILLED_SCAN_ROOT")));
        FAIL() << "the scan was not killed";
        return;
    }
    for (int i = 0; i < files; ++i)
        write(QString("d%1/f%2.md").arg(i % 7).arg(i),
              QString("---\ntags: [t%1, shared]\n---\n# Note %2\n").arg(i % 13).arg(i).toUtf8());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VANTLE_TEST_KILLED_SCAN_DATA", QString::fromUtf8(qgetenv("XDG_DATA_HOME")));
    environment.insert("VANTLE_TEST_KILLED_SCAN_ROOT", root);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FolderIndexerTest.AScanKilledHalfwayLeavesAConsistentDatabase"});
    ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    DatabaseManager onDisk(false);
    const auto scalar = [&](const char* sql) {
        return onDisk.dbQueue().read([&](db::Connection& c) { return c.scalar(sql).storage(); });
    };
    EXPECT_EQ(scalar("PRAGMA integrity_check"), db::SqlValue("ok").storage());
    EXPECT_EQ(scalar("SELECT count(*) FROM pragma_foreign_key_check"), db::SqlValue(0).storage());
    const qint64 written = onDisk.countFiles();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, files) << "the child lived to the end of the scan";
    EXPECT_EQ(scalar("SELECT count(*) FROM file_index WHERE (SELECT count(*) FROM file_tags WHERE fileId = id) != 2"),
              db::SqlValue(0).storage());

    FolderIndexer(onDisk).indexFolder(root);
    EXPECT_EQ(onDisk.countFiles(), files);
    EXPECT_EQ(scalar("SELECT count(*) FROM file_tags"), db::SqlValue(2 * files).storage());
}

// A scan told to stop ends after the write it is in; the rows written stay
// and the next scan writes the rest.
TEST_F(FolderIndexerTest, AStoppedScanEndsEarlyAndTheNextOneFinishes) {
    constexpr int files = 2000;
    for (int i = 0; i < files; ++i)
        write(QString("f%1.md").arg(i, 4, 10, QChar(u'0')), "# F\n");
    std::atomic<bool> stop{false};
    std::atomic<int> read{0};
    FolderIndexer indexer(db, &stop);
    indexer.setFileReader([&](const QByteArray& path) {
        if (++read == 50)
            stop = true;
        return FolderIndexer::readRegularFile(path);
    });
    indexer.indexFolder(root);
    const qsizetype written = rows().size();
    EXPECT_LT(written, files);

    scan();
    EXPECT_EQ(rows().size(), files);
}

// A watcher that ends (at quit) stops its running scan after the write it
// is in, rather than waiting for the whole folder.
TEST_F(FolderIndexerTest, AnEndingWatcherStopsItsRunningScan) {
    // Enough files that the scan still runs when a busy machine lets the
    // test see its first write.
    constexpr int files = 12000;
    for (int i = 0; i < files; ++i)
        write(QString("f%1.md").arg(i, 4, 10, QChar(u'0')), "# F\n");
    auto ending = std::make_unique<FileWatcher>(db);
    QCoro::Task<void> task = ending->indexFolderAsync(root);
    ASSERT_TRUE(test::waitUntil([&] { return db.countFiles() > 0; }, 30000));
    ending.reset();
    EXPECT_LT(db.countFiles(), files);
    EXPECT_NO_THROW(test::await(std::move(task), 20000));
}

} // namespace
