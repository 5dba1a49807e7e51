// The open file's session: loading off the GUI thread, the one-second
// autosave with its self-write mark, the re-index of title and tags, the
// formatting commands, and the faults it must not have (writing over an
// unreadable file or another program's change, calling a failed save
// saved, acting while the file loads).

#include "EditorCoreTestSupport.h"

#include "ui/editor/core/MarkdownEditorSession.h"

#include "model/DatabaseManager.h"
#include "model/Tag.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "store/FileWatcherIndexing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <utime.h>

namespace vantle {
namespace {

using test::FakeEnvironment;
using test::ManualScheduler;

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Another program's write, with a modification time that surely differs.
void writeBehindOurBack(const QString& path, const QByteArray& bytes) {
    writeBytes(path, bytes);
    struct utimbuf times {};
    times.actime = times.modtime = ::time(nullptr) + 100;
    ::utime(QFile::encodeName(path).constData(), &times);
}

void settle() { QCoreApplication::processEvents(); }

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(folder);
        env.folder = folder;
        env.db = std::make_shared<DatabaseManager>(true);
        a = addFile(QStringLiteral("A"), QStringLiteral("a.md"), "# Alpha\n\nbody\n", QStringLiteral("Alpha"));
        b = addFile(QStringLiteral("B"), QStringLiteral("b.md"), "# Beta\n", QStringLiteral("Beta"));
        env.watchedFile = pathOf(a);
        session.setFileIndex(entries, {});
    }

    FileEntry addFile(const QString& id, const QString& name, const QByteArray& content, const QString& title) {
        const FileEntry entry{id, folder, name, title, std::nullopt, 0, 0};
        writeBytes(folder + u'/' + name, content);
        env.db->insertFileEntry(entry);
        entries.insert(id, entry);
        return entry;
    }

    static QString pathOf(const FileEntry& entry) { return MarkdownEditorSession::pathOf(entry); }

    // Opens the file and waits for its text from disk.
    void open(const FileEntry& entry) {
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(entry);
        ASSERT_TRUE(loaded.wait(5000));
        settle();
    }

    // What the editor view reports while the user types.
    void type(const QString& text) { session.handleEditorTextChange(text); }

    FileEntry row(const QString& id) {
        for (const FileEntry& entry : env.db->fetchAllFiles())
            if (entry.id == id)
                return entry;
        return {};
    }

    QTemporaryDir dir;
    QString folder;
    FakeEnvironment env;
    ManualScheduler scheduler;
    QHash<QString, FileEntry> entries;
    FileEntry a;
    FileEntry b;
    MarkdownEditorSession session{env, scheduler};
};

TEST_F(SessionTest, OpeningReadsTheFileAwayFromTheGuiThreadReadOnlyMeanwhile) {
    session.selectFile(a);
    EXPECT_TRUE(session.isLoading());
    EXPECT_FALSE(session.isEditable());
    EXPECT_EQ(session.content(), QString());
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_FALSE(session.isLoading());
    EXPECT_TRUE(session.isEditable());
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
    EXPECT_EQ(session.buffer().cached(a.id), session.content());
}

TEST_F(SessionTest, AFileOfTheStoresIndexOpensByItsId) {
    MarkdownEditorSession standalone(env, scheduler);
    EXPECT_FALSE(standalone.selectFileById(b.id)) << "no index yet";
    QSignalSpy indexed(&standalone, &MarkdownEditorSession::fileIndexLoaded);
    standalone.loadFileIndexFromDatabase();
    ASSERT_TRUE(indexed.wait(5000));
    EXPECT_EQ(standalone.cachedFileEntries().size(), 2);
    QSignalSpy loaded(&standalone, &MarkdownEditorSession::loadFinished);
    ASSERT_TRUE(standalone.selectFileById(b.id));
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(standalone.content(), QStringLiteral("# Beta\n"));
}

TEST_F(SessionTest, OneWriteOneSecondAfterABurstOfTypingMarkedBeforeIt) {
    open(a);
    const QByteArray original = readBytes(pathOf(a));
    QSignalSpy saved(&session, &MarkdownEditorSession::saved);
    QString text = session.content();
    for (int i = 0; i < 20; ++i) {
        if (i > 0)
            scheduler.advance(300); // six seconds of typing in all
        text += QStringLiteral("x");
        type(text);
        ASSERT_EQ(readBytes(pathOf(a)), original) << "written during typing, at key " << i;
    }
    EXPECT_TRUE(session.isEditorDirty());
    scheduler.advance(999);
    EXPECT_EQ(readBytes(pathOf(a)), original);
    EXPECT_EQ(saved.count(), 0);
    scheduler.advance(1);
    EXPECT_EQ(readBytes(pathOf(a)), text.toUtf8());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(env.marks, QStringList{folder});
    // The mark is set before the write, so the watcher sees it in time.
    EXPECT_EQ(env.contentAtMark, QStringList{QString::fromUtf8(original)});
    EXPECT_FALSE(session.isEditorDirty());
    // The cache keeps the text just stored, as its newest entry.
    EXPECT_EQ(session.buffer().cached(a.id), text);
    EXPECT_EQ(session.buffer().cacheOrder().last(), a.id);
    scheduler.advance(10'000);
    EXPECT_EQ(saved.count(), 1);
}

TEST_F(SessionTest, TheMarkReachesTheVaultWatcherUnderItsLock) {
    Clock::setSourceForTesting([] { return 1'000'000.0; });
    FileWatcherIndexing indexing(env.db);
    env.onMark = [&](const QString& path) { BoardStoreEditorEnvironment::markSelfWrite(&indexing, path); };
    open(a);
    type(QStringLiteral("changed"));
    scheduler.advance(1000);
    // The watcher takes the mark (under its lock) and counts it as ours.
    EXPECT_TRUE(indexing.watcher().isSelfWrite(folder));
    EXPECT_FALSE(indexing.watcher().isSelfWrite(folder)) << "a mark is used once";
    Clock::setSourceForTesting({});
}

TEST_F(SessionTest, SaveNowWritesAtOnceOnlyWhenThereAreEdits) {
    open(a);
    session.saveNow();
    EXPECT_TRUE(env.marks.isEmpty()) << "nothing changed, nothing written";
    type(QStringLiteral("now"));
    session.saveNow();
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("now"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0) << "the autosave was cancelled";
    scheduler.advance(5000);
    EXPECT_EQ(env.marks.size(), 1);
}

TEST_F(SessionTest, OpeningAnotherFileWritesThePreviousOneFirst) {
    open(a);
    type(QStringLiteral("edited a"));
    session.selectFile(b);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("edited a")) << "written before the next file is shown";
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_FALSE(session.isEditorDirty());
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("# Beta\n"));
    // Back to a: its cached text shows at once, editable.
    session.selectFile(a);
    EXPECT_EQ(session.content(), QStringLiteral("edited a"));
    EXPECT_TRUE(session.isEditable());
}

TEST_F(SessionTest, DiskTextReplacesTheCachedTextUnlessEditedMeanwhile) {
    session.buffer().cacheContent(QStringLiteral("stale"), a.id);
    session.selectFile(a);
    EXPECT_EQ(session.content(), QStringLiteral("stale"));
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));

    // A read that cannot finish until the test lets it: the file is a FIFO.
    const QString slowPath = folder + QStringLiteral("/slow.md");
    ASSERT_EQ(::mkfifo(QFile::encodeName(slowPath).constData(), 0644), 0);
    const FileEntry slow{QStringLiteral("S"), folder, QStringLiteral("slow.md"), QStringLiteral("slow"), {}, 0, 0};
    session.buffer().cacheContent(QStringLiteral("cached\n"), slow.id);
    loaded.clear();
    session.selectFile(slow); // cached, so editable at once
    for (int i = 0; i < 5; ++i)
        settle();
    ASSERT_TRUE(loaded.isEmpty());
    type(QStringLiteral("cached\nmine"));
    {
        QFile fifo(slowPath);
        ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
        fifo.write("cached\n");
    }
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("cached\nmine")) << "the edits stay";
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_EQ(session.buffer().cached(slow.id), QStringLiteral("cached\n")) << "the disk text is only cached";
}

TEST_F(SessionTest, TextPutInByTheProgramIsNotAnEditUntilTheNextTurn) {
    open(a);
    session.applyEditorContent(QStringLiteral("replaced"));
    type(QStringLiteral("echo of the replacement"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    settle();
    type(QStringLiteral("typed"));
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(SessionTest, AnUnreadableFileOpensReadOnlyWithANoticeAndIsNeverSavedOver) {
    const QByteArray notUtf8("# Caf\xE9\n", 7);
    const FileEntry bad = addFile(QStringLiteral("C"), QStringLiteral("c.md"), notUtf8, QStringLiteral("Cafe"));
    const FileEntry missing{QStringLiteral("D"), folder, QStringLiteral("gone.md"), QStringLiteral("Gone"), {}, 0, 0};
    entries.insert(missing.id, missing);
    session.setFileIndex(entries, {});
    for (const FileEntry& entry : {bad, missing}) {
        open(entry);
        EXPECT_FALSE(session.isEditable()) << entry.relativePath.toStdString();
        EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::readOnly);
        EXPECT_FALSE(session.noticeText().isEmpty());
        const quint64 revision = session.editorRevision();
        type(QStringLiteral("typed anyway"));
        session.applyBold();
        session.saveNow();
        scheduler.advance(10'000);
        EXPECT_EQ(session.editorRevision(), revision);
        EXPECT_FALSE(session.isEditorDirty());
    }
    EXPECT_EQ(readBytes(pathOf(bad)), notUtf8);
    EXPECT_FALSE(QFileInfo::exists(pathOf(missing)));
    EXPECT_TRUE(env.marks.isEmpty());
}

TEST_F(SessionTest, AFailedSaveStaysDirtyUncachedUnindexedAndIsRetried) {
    open(a);
    bool failing = true;
    session.setWriterForTesting([&](const QString& path, const QString& text, bool crlf) {
        if (failing)
            throw Error(QStringLiteral("No space left on device"));
        EditorFile::write(path, text, crlf);
    });
    QSignalSpy saved(&session, &MarkdownEditorSession::saved);
    QSignalSpy reindexed(&session, &MarkdownEditorSession::reindexed);
    type(QStringLiteral("# Gamma\n"));
    scheduler.advance(1000);
    EXPECT_EQ(env.toasts, QStringList{QStringLiteral("Failed to save: No space left on device")});
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(session.buffer().cached(a.id), QStringLiteral("# Alpha\n\nbody\n")) << "the failed text is not cached";
    settle();
    EXPECT_EQ(reindexed.count(), 0);
    EXPECT_EQ(row(a.id).title, QStringLiteral("Alpha"));

    scheduler.advance(MarkdownEditorSession::retryDelayMs); // still failing: retried, one toast only
    EXPECT_EQ(env.toasts.size(), 1);
    EXPECT_TRUE(session.isEditorDirty());

    failing = false;
    type(QStringLiteral("# Gamma\nmore\n"));
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# Gamma\nmore\n"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(saved.count(), 1);
    ASSERT_TRUE(reindexed.wait(5000));
    EXPECT_EQ(row(a.id).title, QStringLiteral("Gamma"));
}

TEST_F(SessionTest, AFailedFlushKeepsTheEditsForWhenTheFileIsOpenedAgain) {
    open(a);
    session.setWriterForTesting([](const QString&, const QString&, bool) { throw Error(QStringLiteral("denied")); });
    type(QStringLiteral("unsaved work"));
    session.selectFile(b);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# Alpha\n\nbody\n"));
    session.selectFile(a);
    EXPECT_EQ(session.content(), QStringLiteral("unsaved work"));
    EXPECT_TRUE(session.isEditorDirty());
}

TEST_F(SessionTest, AChangeByAnotherProgramIsNotOverwritten) {
    open(a);
    writeBehindOurBack(pathOf(a), "theirs\n");
    type(QStringLiteral("mine\n"));
    scheduler.advance(1000);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("theirs\n"));
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::changedOnDisk);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_TRUE(env.toasts[0].startsWith(QStringLiteral("Failed to save: ")));
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_FALSE(session.isEditable()) << "no further edits pile up until the user chooses";
    scheduler.advance(60'000);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("theirs\n"));

    session.keepMyChanges();
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("mine\n"));
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
    EXPECT_FALSE(session.isEditorDirty());
}

TEST_F(SessionTest, ReloadingAfterAChangeOnDiskShowsTheDisksText) {
    open(a);
    writeBehindOurBack(pathOf(a), "theirs\n");
    type(QStringLiteral("mine\n"));
    session.saveNow();
    ASSERT_EQ(session.notice(), MarkdownEditorSession::Notice::changedOnDisk);
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.reloadFromDisk();
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("theirs\n"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_TRUE(session.isEditable());
    settle();
    type(QStringLiteral("theirs\nand mine\n"));
    scheduler.advance(1000);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("theirs\nand mine\n"));
}

TEST_F(SessionTest, CommandsAndSavesDoNothingWhileTheFileLoads) {
    session.selectFile(a); // not cached: loading
    const quint64 revision = session.editorRevision();
    session.applyBold();
    session.applyHeading(2);
    session.saveNow();
    type(QStringLiteral("too early"));
    EXPECT_EQ(session.editorRevision(), revision);
    EXPECT_EQ(session.content(), QString());
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
}

TEST_F(SessionTest, CommandsEditThroughOneRevisionAndScheduleTheSave) {
    open(a);
    type(QStringLiteral("hello world"));
    session.setEditorSelection({6, 5});
    const quint64 revision = session.editorRevision();
    session.applyBold();
    EXPECT_EQ(session.content(), QStringLiteral("hello **world**"));
    EXPECT_EQ(session.editorRevision(), revision + 1);
    EXPECT_TRUE(session.isUndoableRevision());
    EXPECT_EQ(session.editorSelection(), (MarkdownStyler::Range{15, 0}));
    session.setEditorSelection({0, 5});
    session.applyQuote();
    EXPECT_EQ(session.content(), QStringLiteral("> hello **world**"));
    EXPECT_TRUE(session.isEditorDirty());
    scheduler.advance(1000);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("> hello **world**"));
    // Text put in by the program (a load) is not an undoable revision.
    session.applyEditorContent(QStringLiteral("loaded"));
    EXPECT_FALSE(session.isUndoableRevision());
}

TEST_F(SessionTest, TheIndexIsRewrittenOnlyWhenTitleOrTagsChange) {
    QHash<QString, QStringList> tags{{a.id, {QStringLiteral("work"), QStringLiteral("draft")}}};
    session.setFileIndex(entries, tags);
    open(a);
    QSignalSpy reindexed(&session, &MarkdownEditorSession::reindexed);

    // Same title, same tags in another order: nothing written.
    type(QStringLiteral("---\ntags: [draft, work]\n---\n# Alpha\n\nnew body\n"));
    session.saveNow();
    EXPECT_FALSE(reindexed.wait(300));
    EXPECT_EQ(row(a.id).lastModified, 0.0);

    // A new first heading: the row and its tags are written.
    type(QStringLiteral("---\ntags: [draft, work]\n---\n# Renamed\n"));
    session.saveNow();
    ASSERT_TRUE(reindexed.wait(5000));
    const FileEntry written = row(a.id);
    EXPECT_EQ(written.title, QStringLiteral("Renamed"));
    const double modified = double(EditorFile::stamp(pathOf(a)).modifiedNanoseconds) / 1e9 - 978'307'200;
    EXPECT_NEAR(written.lastModified, modified, 1e-3) << "seconds since 2001";
    QStringList names;
    for (const Tag& tag : env.db->fetchTags(a.id))
        names << tag.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("draft"), QStringLiteral("work")}));

    // A tag differing only in case counts as a change.
    type(QStringLiteral("---\ntags: [Draft, work]\n---\n# Renamed\n"));
    session.saveNow();
    EXPECT_TRUE(reindexed.wait(5000));
}

TEST_F(SessionTest, SavesAreAtomicAndKeepLineEndingsPermissionsAndLinks) {
    writeBytes(pathOf(a), "# A\r\nline\r\n");
    ::chmod(QFile::encodeName(pathOf(a)).constData(), 0640);
    const QString link = folder + QStringLiteral("/link.md");
    ASSERT_TRUE(QFile::link(pathOf(a), link));
    const FileEntry linked{QStringLiteral("L"), folder, QStringLiteral("link.md"), QStringLiteral("A"), {}, 0, 0};
    entries.insert(linked.id, linked);
    session.setFileIndex(entries, {});
    struct stat before {};
    ::stat(QFile::encodeName(pathOf(a)).constData(), &before);

    open(linked);
    EXPECT_EQ(session.content(), QStringLiteral("# A\nline\n"));
    type(QStringLiteral("# A\nline\nmore\n"));
    session.saveNow();

    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# A\r\nline\r\nmore\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link still names the file";
    struct stat after {};
    ::stat(QFile::encodeName(pathOf(a)).constData(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")), QStringList{});
}

TEST(TimerSchedulerTest, RunsWorkOnceAfterItsDelayUnlessCancelled) {
    TimerScheduler scheduler;
    int ran = 0;
    int cancelled = 0;
    scheduler.after(20, [&] { ++ran; });
    const EditorScheduler::Token token = scheduler.after(10, [&] { ++cancelled; });
    scheduler.cancel(token);
    scheduler.cancel(token); // twice is harmless
    EXPECT_EQ(ran, 0) << "never at once";
    QDeadlineTimer deadline(2000);
    while (ran == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
}

} // namespace
} // namespace vantle
