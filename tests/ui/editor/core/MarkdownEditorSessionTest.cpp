// The open file's session: loading off the GUI thread, the one-second
// autosave with its self-write mark, the re-index of title and tags, the
// formatting commands, and the faults it must not have (writing over an
// unreadable file or another program's change, calling a failed save
// saved, acting while the file loads).

#include "SessionFixture.h"

#include "ui/editor/core/KeptEditsNotice.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include "model/DatabaseManager.h"
#include "model/Tag.h"
#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "store/FileWatcherIndexing.h"
#include "support/TestUtil.h"
#include "support/WithoutPermissionOverride.h"
#include "vault/FolderIndexer.h"
#include "vault/Frontmatter.h"
#include "ui/editor/core/MarkdownStyler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

namespace vantle {
namespace {

using test::readBytes;
using test::settle;
using test::writeBehindOurBack;
using test::writeBytes;

class SessionTest : public test::SessionFixture {};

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

TEST_F(SessionTest, SteadyTypingIsWrittenEveryThreeSecondsAndOnceASecondAfterThePause) {
    open(a);
    const QByteArray original = readBytes(pathOf(a));
    QSignalSpy saved(&session, &MarkdownEditorSession::saved);
    // Keys 300 ms apart for six seconds; what the disk holds after each.
    QString text = session.content();
    QStringList typed;
    QList<QByteArray> onDisk;
    for (int i = 0; i < 20; ++i) {
        if (i > 0)
            scheduler.advance(300);
        onDisk << readBytes(pathOf(a));
        text += QStringLiteral("x");
        type(text);
        typed << text;
    }
    // Nothing is written before the first three seconds are up; then the
    // disk is never more than three seconds behind the keys.
    for (int i = 0; i < 20; ++i) {
        const int now = i * 300;
        if (now < MarkdownEditorSession::autosaveCapMs) {
            EXPECT_EQ(onDisk[i], original) << "written early, before key " << i;
            continue;
        }
        const int behind = (now - MarkdownEditorSession::autosaveCapMs + 299) / 300; // the newest key 3 s ago
        EXPECT_GE(onDisk[i].size(), typed[behind].toUtf8().size()) << "before key " << i;
    }
    EXPECT_EQ(saved.count(), 1) << "one write at 3 s; the next one is due at 6 s";
    ASSERT_FALSE(env.contentAtMark.isEmpty());
    // The mark follows the write and names what it left on disk.
    EXPECT_EQ(env.contentAtMark.first().toUtf8(), onDisk[10]);
    EXPECT_EQ(env.markedStamps.first(), EditorFile::stamp(pathOf(a)));
    scheduler.advance(1000);
    EXPECT_EQ(readBytes(pathOf(a)), text.toUtf8());
    EXPECT_EQ(saved.count(), 2);

    // After a pause a single key is written one second later, not before.
    text += QStringLiteral("y");
    type(text);
    scheduler.advance(999);
    EXPECT_NE(readBytes(pathOf(a)), text.toUtf8());
    scheduler.advance(1);
    EXPECT_EQ(readBytes(pathOf(a)), text.toUtf8());
    EXPECT_EQ(saved.count(), 3);
    EXPECT_EQ(env.marks, (QStringList{pathOf(a), pathOf(a), pathOf(a)}));
    EXPECT_FALSE(session.isEditorDirty());
    // The cache keeps the text just stored, as its newest entry.
    EXPECT_EQ(session.buffer().cached(a.id), text);
    EXPECT_EQ(session.buffer().cacheOrder().last(), a.id);
    scheduler.advance(10'000);
    EXPECT_EQ(saved.count(), 3);
}

// The vault's watcher takes the session's save for its own, and only that:
// another program's write right after it is reported.
TEST_F(SessionTest, TheMarkReachesTheVaultWatcher) {
    FileWatcherIndexing indexing(env.db);
    int reports = 0;
    indexing.watcher().watchFolder(folder, [&] { ++reports; });
    env.onMark = [&](const QString& path, const FileStamp& stamp) {
        BoardStoreEditorEnvironment::markSelfWrite(&indexing, path, stamp);
    };
    open(a);
    type(QStringLiteral("changed"));
    scheduler.advance(1000);
    ASSERT_EQ(env.marks, QStringList{pathOf(a)});
    test::spin(1000);
    EXPECT_EQ(reports, 0) << "the session's own save";
    writeBehindOurBack(pathOf(a), "theirs\n");
    EXPECT_TRUE(test::waitUntil([&] { return reports == 1; }, 5000));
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
    const FileEntry slow{
        QStringLiteral("S"), folder, QStringLiteral("slow.md"), QStringLiteral("slow"), {}, 0, 0};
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

TEST_F(SessionTest, TextPutInByTheProgramIsNotAnEditButTypingInTheSameTurnIs) {
    open(a);
    session.applyEditorContent(QStringLiteral("replaced"));
    type(QStringLiteral("replaced")); // the view's echo of it
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    type(QStringLiteral("replaced, typed")); // a key in the same turn
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_EQ(session.content(), QStringLiteral("replaced, typed"));
    EXPECT_EQ(scheduler.pendingCount(), 2) << "the autosave and its three-second cap";
}

TEST_F(SessionTest, AnUnreadableFileOpensReadOnlyWithANoticeAndIsNeverSavedOver) {
    const QByteArray notUtf8("# Caf\xE9\n", 7);
    const FileEntry bad =
        addFile(QStringLiteral("C"), QStringLiteral("c.md"), notUtf8, QStringLiteral("Cafe"));
    const FileEntry missing{
        QStringLiteral("D"), folder, QStringLiteral("gone.md"), QStringLiteral("Gone"), {}, 0, 0};
    entries.insert(missing.id, missing);
    session.setFileIndex(entries, {});
    const QString readOnly =
        QStringLiteral("This file can't be opened as text, so it is read-only and won't be saved (%1).");
    const std::pair<FileEntry, QString> cases[] = {
        {bad, readOnly.arg(QStringLiteral("The file is not UTF-8 text"))},
        {missing, readOnly.arg(QStringLiteral("No such file or directory"))},
    };
    for (const auto& [entry, notice] : cases) {
        open(entry);
        EXPECT_FALSE(session.isEditable()) << entry.relativePath.toStdString();
        EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::readOnly);
        EXPECT_EQ(session.noticeText(), notice);
        // Shown all the same, what cannot be decoded as U+FFFD.
        EXPECT_EQ(session.content(), entry.id == bad.id ? QStringLiteral("# Caf\uFFFD\n") : QString());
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
    makeWritesFail();
    QSignalSpy saved(&session, &MarkdownEditorSession::saved);
    QSignalSpy reindexed(&session, &MarkdownEditorSession::reindexed);
    type(QStringLiteral("# Gamma\n"));
    scheduler.advance(1000);
    EXPECT_EQ(env.toasts, QStringList{QStringLiteral("Failed to save: No space left on device")});
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(session.buffer().cached(a.id), QStringLiteral("# Alpha\n\nbody\n"))
        << "the failed text is not cached";
    settle();
    EXPECT_EQ(reindexed.count(), 0);
    EXPECT_EQ(row(a.id).title, QStringLiteral("Alpha"));

    scheduler.advance(MarkdownEditorSession::retryDelayMs); // still failing: retried, one toast only
    EXPECT_EQ(env.toasts.size(), 1);
    EXPECT_TRUE(session.isEditorDirty());

    writesFail = false;
    type(QStringLiteral("# Gamma\nmore\n"));
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# Gamma\nmore\n"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(saved.count(), 1);
    ASSERT_TRUE(reindexed.wait(5000));
    EXPECT_EQ(row(a.id).title, QStringLiteral("Gamma"));
}

// Leaving a file whose write fails: the text goes beside it at once, and the
// toast says where; nothing waits in memory for a retry.
TEST_F(SessionTest, AFailedFlushSetsTheTextAsideAtOnce) {
    open(a);
    session.setWriterForTesting(
        [](const QString&, const QString&, const std::optional<EditorFile::Stamp>&) -> EditorFile::Stamp { throw Error(QStringLiteral("denied")); });
    type(QStringLiteral("unsaved work"));
    session.selectFile(b);
    const QString aside = folder + QStringLiteral("/a (unsaved).md");
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# Alpha\n\nbody\n"));
    EXPECT_EQ(readBytes(aside), QByteArray("unsaved work"));
    EXPECT_EQ(env.toasts, (QStringList{QStringLiteral("Failed to save: denied"),
                                       QStringLiteral("Unsaved edits were kept in ") + aside}));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_FALSE(session.hasHeldEdits());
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
    // Keys typed while the notice shows go into the held text; none is
    // written over the other program's text, none is dropped.
    ASSERT_TRUE(session.isEditable());
    type(QStringLiteral("mine\nand more\n"));
    EXPECT_EQ(session.content(), QStringLiteral("mine\nand more\n"));
    EXPECT_TRUE(session.hasHeldEdits());
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::changedOnDisk);
    scheduler.advance(60'000);
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("theirs\n"));

    session.keepMyChanges();
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("mine\nand more\n"));
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
    EXPECT_FALSE(session.isEditorDirty());
}

// Held words never live only in memory: from the moment they are held (a
// change by another program, the note deleted, a failed write) a copy
// stands beside the note, the notice says where, and each further change
// reaches it within a second. The choice that puts the words into the note
// takes the copy away.
TEST_F(SessionTest, HeldWordsStandBesideTheNoteUntilTheyAreInIt) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const struct {
        const char* name;
        std::function<void(SessionTest&)> hold;
        Notice notice;
        std::function<void(SessionTest&)> keep; // the choice that writes the words into the note
    } cases[] = {
        {"changed by another program",
         [](SessionTest& t) {
             writeBehindOurBack(pathOf(t.a), "theirs\n");
             t.session.setFileIndex(t.entries, {});
         },
         Notice::changedOnDisk, [](SessionTest& t) { t.session.keepMyChanges(); }},
        {"deleted by another program",
         [](SessionTest& t) {
             QFile::remove(pathOf(t.a));
             t.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
         },
         Notice::removedFromDisk, [](SessionTest& t) { t.session.keepMyChanges(); }},
        {"a failed write",
         [](SessionTest& t) {
             t.makeWritesFail();
             t.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
         },
         Notice::saveFailed,
         [](SessionTest& t) {
             t.writesFail = false;
             t.scheduler.advance(MarkdownEditorSession::retryDelayMs);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(pathOf(a), "# Alpha\n\nbody\n");
        env.toasts.clear();
        open(a);
        type(QStringLiteral("# Alpha\n\nbody\nmine\n"));
        c.hold(*this);
        ASSERT_TRUE(session.hasHeldEdits());
        EXPECT_EQ(session.notice(), c.notice);
        EXPECT_EQ(session.heldCopyPath(), copy);
        EXPECT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\n")) << "at once";
        EXPECT_TRUE(session.noticeText().endsWith(QStringLiteral("A copy of your edits is in ") + copy + u'.'))
            << session.noticeText().toStdString();
        EXPECT_EQ(env.keptCopies, QStringList{copy}) << "told at the next start after a crash";

        // Typed on while held: the copy follows within a second.
        type(QStringLiteral("# Alpha\n\nbody\nmine\nand more\n"));
        scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
        EXPECT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\nand more\n"));
        EXPECT_TRUE(session.hasHeldEdits());

        c.keep(*this);
        EXPECT_EQ(readBytes(pathOf(a)), QByteArray("# Alpha\n\nbody\nmine\nand more\n"));
        EXPECT_FALSE(session.hasHeldEdits());
        EXPECT_FALSE(QFileInfo::exists(copy)) << "no longer needed";
        EXPECT_EQ(session.heldCopyPath(), std::nullopt);
        EXPECT_TRUE(env.keptCopies.isEmpty());
        EXPECT_EQ(session.notice(), Notice::none);
        session.setWriterForTesting(&EditorFile::write);
        session.closeFile();
    }
}

// Held words whose copy cannot be written (the note's folder and the home
// folder refuse it): the notice says so, and the copy is tried again until
// it stands.
TEST_F(SessionTest, AHeldCopyThatCannotBeWrittenIsTriedAgain) {
    open(a);
    type(QStringLiteral("mine\n"));
    const QByteArray home = QFile::encodeName(QDir::homePath());
    const QByteArray notes = QFile::encodeName(folder);
    {
        test::WithoutPermissionOverride refused;
        ASSERT_EQ(::chmod(notes.constData(), 0555), 0);
        ASSERT_EQ(::chmod(home.constData(), 0555), 0);
        writeBehindOurBack(pathOf(a), "theirs\n");
        session.saveNow();
        ::chmod(notes.constData(), 0755);
        ::chmod(home.constData(), 0755);
    }
    ASSERT_TRUE(session.hasHeldEdits());
    EXPECT_EQ(session.heldCopyPath(), std::nullopt);
    EXPECT_TRUE(session.noticeText().endsWith(QStringLiteral("A copy of your edits could not be written yet.")))
        << session.noticeText().toStdString();
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    EXPECT_EQ(session.heldCopyPath(), copy);
    EXPECT_EQ(readBytes(copy), QByteArray("mine\n"));
    EXPECT_TRUE(session.noticeText().endsWith(QStringLiteral("A copy of your edits is in ") + copy + u'.'));
}

// Held words the user drops go with the copy, to the Trash; held words left
// behind (another note opened) stay in the same copy, and the toast says
// where.
TEST_F(SessionTest, DroppedHeldWordsGoToTheTrashAndLeftOnesStayInTheirCopy) {
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    open(a);
    type(QStringLiteral("mine\n"));
    writeBehindOurBack(pathOf(a), "theirs\n");
    session.saveNow();
    ASSERT_EQ(session.heldCopyPath(), copy);
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.reloadFromDisk();
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.content(), QStringLiteral("theirs\n"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(readBytes(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/a (unsaved).md")),
              QByteArray("mine\n"));
    EXPECT_TRUE(env.keptCopies.isEmpty());

    settle();
    type(QStringLiteral("theirs\nmine again\n"));
    writeBehindOurBack(pathOf(a), "theirs twice\n");
    session.saveNow();
    ASSERT_EQ(session.heldCopyPath(), copy);
    type(QStringLiteral("theirs\nmine again, and more\n"));
    session.selectFile(b);
    EXPECT_EQ(readBytes(copy), QByteArray("theirs\nmine again, and more\n"));
    EXPECT_EQ(env.toasts.last(), QStringLiteral("Unsaved edits were kept in ") + copy);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("a (unsaved*")}, QDir::Files), QStringList{"a (unsaved).md"})
        << "one copy, not one per step";
    EXPECT_EQ(readBytes(pathOf(a)), QByteArray("theirs twice\n"));
    EXPECT_TRUE(env.keptCopies.isEmpty()) << "told already";

    // Opened again, the note says where its set-aside words are, and that
    // it changed after them.
    open(a);
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::keptCopy);
    EXPECT_EQ(session.noticeText(), QStringLiteral("Unsaved edits of this note were kept in ") + copy +
                                        QStringLiteral(". This note changed after they were kept: Restore Edits "
                                                       "keeps the note's text as it is now in a copy beside it."));
    EXPECT_TRUE(session.isEditable());
    open(b);
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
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

// The re-index of a save runs off the GUI thread and writes the whole row;
// a rename's new path is written only after it has landed, so the new path
// is the one that stays (and the row keeps its id and links). The GUI
// thread goes on meanwhile.
TEST_F(SessionTest, ARenamesIndexWriteFollowsTheSavesReindexWithoutWaiting) {
    open(a);
    bool ranAtOnce = false;
    session.afterIndexWrites([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "nothing to wait for";

    QThreadPool* pool = BackgroundPool::instance(); // where the re-index runs
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore started;
    pool->start([&] {
        started.release();
        release.acquire(); // the pool is busy until the test says so
    });
    started.acquire();
    QSignalSpy reindexed(&session, &MarkdownEditorSession::reindexed);
    type(QStringLiteral("# Renamed\n"));
    session.saveNow(); // its re-index waits behind the blocker
    QStringList order;
    QObject::connect(&session, &MarkdownEditorSession::reindexed,
                     [&] { order << QStringLiteral("reindexed"); });
    session.afterIndexWrites([&] {
        order << QStringLiteral("rename");
        FileEntry moved = a;
        moved.relativePath = QStringLiteral("moved.md");
        env.db->updateFileEntry(moved); // the rename's index write
    });
    EXPECT_TRUE(order.isEmpty()) << "the rename waits, the GUI thread does not";
    settle();
    EXPECT_TRUE(order.isEmpty());
    release.release();
    const bool done = QTest::qWaitFor([&] { return order.size() == 2; }, 5000);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(done);
    EXPECT_EQ(order, (QStringList{QStringLiteral("reindexed"), QStringLiteral("rename")}));
    EXPECT_EQ(row(a.id).relativePath, QStringLiteral("moved.md"));
}

// A save made while a rename waits starts a re-index with the old path: the
// rename's write waits for that one too, so the new path is the one that
// stays in the row.
TEST_F(SessionTest, AWaitForIndexWritesAlsoCoversSavesMadeDuringIt) {
    open(a);
    QThreadPool* pool = BackgroundPool::instance(); // where the re-index runs
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1); // the re-indexes end in the order they started
    QSemaphore release;
    QSemaphore started;
    pool->start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    QStringList order;
    QObject::connect(&session, &MarkdownEditorSession::reindexed,
                     [&] { order << QStringLiteral("reindexed"); });
    type(QStringLiteral("# First\n"));
    session.saveNow();
    session.afterIndexWrites([&] {
        order << QStringLiteral("rename");
        FileEntry moved = a;
        moved.relativePath = QStringLiteral("moved.md");
        moved.title = QStringLiteral("Second");
        env.db->updateFileEntry(moved); // the rename's index write
    });
    type(QStringLiteral("# Second\n"));
    session.saveNow();
    release.release();
    const bool done = QTest::qWaitFor([&] { return order.size() == 3; }, 5000);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(done);
    EXPECT_EQ(order, (QStringList{QStringLiteral("reindexed"), QStringLiteral("reindexed"),
                                  QStringLiteral("rename")}));
    EXPECT_EQ(row(a.id).relativePath, QStringLiteral("moved.md"));
}

TEST_F(SessionTest, SavesAreAtomicAndKeepLineEndingsPermissionsAndLinks) {
    writeBytes(pathOf(a), "# A\r\nline\r\n");
    ::chmod(QFile::encodeName(pathOf(a)).constData(), 0640);
    const QString link = folder + QStringLiteral("/link.md");
    ASSERT_TRUE(QFile::link(pathOf(a), link));
    const FileEntry linked{
        QStringLiteral("L"), folder, QStringLiteral("link.md"), QStringLiteral("A"), {}, 0, 0};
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
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")),
              QStringList{});
}

// ---- Outside events on the open file ----

class OutsideEvent;

// What happens to the open file behind the editor's back, and what the
// editor must then show.
struct OutsideEventCase {
    const char* name;
    bool typeFirst;
    std::function<void(OutsideEvent&)> event;
    MarkdownEditorSession::Notice notice; // shown right after the event
    bool removed;                         // the file left the index
};

void PrintTo(const OutsideEventCase& c, std::ostream* os) {
    *os << c.name;
}

class OutsideEvent : public SessionTest, public testing::WithParamInterface<OutsideEventCase> {
public:
    void dropFromIndex(const QString& id) {
        entries.remove(id);
        session.setFileIndex(entries, {});
    }
    // The program's own tag rewrite of the file on disk, as the tag row does it.
    void rewriteTags() {
        writeBytes(pathOf(a),
                   updatingFrontmatterTags({QStringLiteral("work")}, QString::fromUtf8(readBytes(pathOf(a))))
                       .toUtf8());
        session.takeProgramRewrite();
    }
};

// Each event ends with every typed character on disk or offered (shown with
// the choice to keep it), never silently gone.
using Notice = MarkdownEditorSession::Notice;

TEST_P(OutsideEvent, TypedTextEndsOnDiskOrOffered) {
    const OutsideEventCase& c = GetParam();
    open(a);
    const QString typed = session.content() + QStringLiteral("mine");
    if (c.typeFirst)
        type(typed);
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    c.event(*this);
    EXPECT_EQ(session.notice(), c.notice) << "at once, not at the next key";
    EXPECT_EQ(session.removedOpenFile().has_value(), c.removed);

    if (!c.typeFirst) {
        // Nothing unsaved: the disk's text, at once; a file gone is not
        // read (the read would call it unreadable).
        if (c.removed || !QFileInfo::exists(pathOf(a))) {
            EXPECT_FALSE(loaded.wait(300));
            EXPECT_EQ(session.notice(), Notice::none);
            return;
        }
        ASSERT_TRUE(loaded.wait(5000));
        EXPECT_EQ(session.content().toUtf8(), readBytes(pathOf(a)));
        EXPECT_FALSE(session.isEditorDirty());
        EXPECT_TRUE(session.isEditable());
        return;
    }
    // Offered: shown, unsaved, and not written over the disk meanwhile.
    const QByteArray disk = readBytes(pathOf(a));
    scheduler.advance(60'000);
    EXPECT_EQ(readBytes(pathOf(a)), disk);
    EXPECT_TRUE(session.content().endsWith(QStringLiteral("body\nmine"))) << session.content().toStdString();
    EXPECT_TRUE(session.isEditorDirty());
    EXPECT_TRUE(session.hasHeldEdits());
    // Keys go on into the held text, which stays held.
    ASSERT_TRUE(session.isEditable());
    settle(); // a text the program put in is taken first
    type(session.content() + QStringLiteral("!"));
    scheduler.advance(60'000);
    EXPECT_EQ(readBytes(pathOf(a)), disk);
    EXPECT_TRUE(session.hasHeldEdits());
    EXPECT_EQ(session.notice(), c.notice);

    // Kept: on disk at the file's path, and still open with the text.
    QSignalSpy closed(&session, &MarkdownEditorSession::openFileClosed);
    QSignalSpy writtenBack(&session, &MarkdownEditorSession::removedFileWrittenBack);
    session.keepMyChanges();
    EXPECT_TRUE(QString::fromUtf8(readBytes(pathOf(a))).endsWith(QStringLiteral("body\nmine!")));
    EXPECT_FALSE(session.hasHeldEdits());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(writtenBack.count(), c.removed ? 1 : 0);
    EXPECT_EQ(session.selectedFileId(), a.id);
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_TRUE(session.isEditable());
    EXPECT_TRUE(session.content().endsWith(QStringLiteral("body\nmine!")));
    if (!c.removed)
        return;

    // Typed on before the index has seen the file again: neither held nor
    // lost, and written to the path.
    type(session.content() + QStringLiteral(" more"));
    session.setFileIndex(entries, {});
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
    EXPECT_FALSE(session.hasHeldEdits());

    // The index lists the path again under a new row: the file stays open
    // under it, and typing goes on to the same path.
    QSignalSpy reindexed(&session, &MarkdownEditorSession::openFileReindexed);
    const FileEntry back{QStringLiteral("A3"), folder, a.relativePath, QStringLiteral("Alpha"), {}, 0, 0};
    entries.insert(back.id, back);
    session.setFileIndex(entries, {});
    ASSERT_EQ(reindexed.count(), 1);
    EXPECT_EQ(session.selectedFileId(), back.id);
    EXPECT_FALSE(session.removedOpenFile());
    EXPECT_TRUE(session.content().endsWith(QStringLiteral("body\nmine! more")));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_TRUE(QString::fromUtf8(readBytes(pathOf(a))).endsWith(QStringLiteral("body\nmine! more")));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutsideEvent,
    testing::Values(
        OutsideEventCase{"changed, nothing unsaved", false,
                         [](OutsideEvent& t) {
                             writeBehindOurBack(t.pathOf(t.a), "theirs\n");
                             t.session.setFileIndex(t.entries, {});
                         },
                         Notice::none, false},
        OutsideEventCase{"changed, unsaved edits", true,
                         [](OutsideEvent& t) {
                             writeBehindOurBack(t.pathOf(t.a), "theirs\n");
                             t.session.setFileIndex(t.entries, {});
                         },
                         Notice::changedOnDisk, false},
        OutsideEventCase{"deleted, nothing unsaved", false,
                         [](OutsideEvent& t) {
                             QFile::remove(t.pathOf(t.a));
                             t.dropFromIndex(t.a.id);
                         },
                         Notice::none, false},
        OutsideEventCase{"deleted, nothing unsaved, the index not told yet", false,
                         [](OutsideEvent& t) {
                             QFile::remove(t.pathOf(t.a));
                             t.session.setFileIndex(t.entries, {});
                         },
                         Notice::none, false},
        OutsideEventCase{"deleted, unsaved edits", true,
                         [](OutsideEvent& t) {
                             QFile::remove(t.pathOf(t.a));
                             t.dropFromIndex(t.a.id);
                         },
                         Notice::removedFromDisk, true},
        OutsideEventCase{"deleted, the autosave finds it gone before the index does", true,
                         [](OutsideEvent& t) {
                             QFile::remove(t.pathOf(t.a));
                             t.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
                             EXPECT_EQ(t.env.toasts,
                                       QStringList{QStringLiteral(
                                           "Failed to save: The file was moved or deleted by another "
                                           "program.")});
                             t.dropFromIndex(t.a.id);
                         },
                         Notice::removedFromDisk, true},
        OutsideEventCase{
            "tag change during a conflict", true,
            [](OutsideEvent& t) {
                writeBehindOurBack(t.pathOf(t.a), "# Alpha\n\ntheirs\n");
                t.session.saveNow();
                ASSERT_EQ(t.session.notice(), Notice::changedOnDisk);
                t.rewriteTags();
                EXPECT_TRUE(t.session.content().startsWith(QStringLiteral("---\ntags:\n  - work\n---\n")))
                    << t.session.content().toStdString();
            },
            Notice::changedOnDisk, false}));

// A read of a cached file that ends after the autosave wrote newer text is
// stale: it neither puts the old text back nor raises a conflict later.
TEST_F(SessionTest, AReadThatEndsAfterAnAutosaveIsDropped) {
    const QString slowPath = folder + QStringLiteral("/slow.md");
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    const int writeEnd = openSlowCachedFile(QStringLiteral("old\n"));
    ASSERT_GE(writeEnd, 0);
    ASSERT_TRUE(session.isEditable()) << "cached: editable while the read runs";
    ASSERT_EQ(::write(writeEnd, "old\n", 4), 4);
    type(QStringLiteral("old\nnew"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_EQ(readBytes(slowPath), QByteArray("old\nnew"));
    ::close(writeEnd); // the read ends now, with the old text
    ASSERT_TRUE(loaded.wait(5000));
    settle();
    EXPECT_EQ(session.content(), QStringLiteral("old\nnew"));
    EXPECT_EQ(session.notice(), Notice::none);

    type(QStringLiteral("old\nnewer"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(slowPath), QByteArray("old\nnewer")) << "no false conflict";
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(u'|').toStdString();
}

// Edits made on a cached text that the disk no longer holds wait for the
// user's choice; the disk's text stays.
TEST_F(SessionTest, EditsOnAStaleCachedTextAreHeldWhenTheDiskDiffers) {
    const QString slowPath = folder + QStringLiteral("/slow.md");
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    const int writeEnd = openSlowCachedFile(QStringLiteral("cached\n"));
    ASSERT_GE(writeEnd, 0);
    type(QStringLiteral("cached\nmine"));
    ASSERT_EQ(::write(writeEnd, "disk\n", 5), 5);
    ::close(writeEnd);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.notice(), Notice::changedOnDisk);
    EXPECT_EQ(session.content(), QStringLiteral("cached\nmine"));
    EXPECT_TRUE(session.isEditable()) << "held text takes keys";
    scheduler.advance(60'000);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(slowPath).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "nothing written over the disk's text";
    EXPECT_TRUE(env.marks.isEmpty());
    EXPECT_TRUE(session.hasHeldEdits());
}

// Retried after the file was renamed: written at its present place.
TEST_F(SessionTest, ARetryAfterARenameWritesTheFilesNewPlace) {
    open(a);
    makeWritesFail();
    type(QStringLiteral("# Alpha\n\nmine\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(session.hasHeldEdits()); // the edits wait in the retry
    // The rename the files screen makes meanwhile: same id, new path.
    ASSERT_TRUE(QFile::rename(pathOf(a), folder + QStringLiteral("/moved.md")));
    entries[a.id].relativePath = QStringLiteral("moved.md");
    session.setFileIndex(entries, {});
    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(folder + QStringLiteral("/moved.md")), QByteArray("# Alpha\n\nmine\n"));
    EXPECT_FALSE(QFileInfo::exists(pathOf(a)));
    EXPECT_FALSE(session.hasHeldEdits());
    EXPECT_EQ(env.toasts, QStringList{QStringLiteral("Failed to save: No space left on device")})
        << "no false conflict";
}

// The files screen renames or moves the open file while its first read
// waits for a thread: the read follows the file to its new path, and the
// note opens as text, editable, and saves there.
TEST_F(SessionTest, AReadFollowsTheFileRenamedOrMovedWhileItRuns) {
    const QString elsewhere = dir.path() + QStringLiteral("/Other");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QDir().mkpath(elsewhere);
    const struct {
        const char* name;
        QString folderPath;
        QString relativePath;
    } cases[] = {
        {"renamed", folder, QStringLiteral("renamed.md")},
        {"moved into a subfolder", folder, QStringLiteral("sub/a.md")},
        {"moved to another folder", elsewhere, QStringLiteral("a.md")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileEntry start = entries.value(a.id);
        session.closeFile();
        session.buffer().forget(a.id); // read from disk, not shown from the cache
        QThreadPool* pool = BackgroundPool::instance(); // where the read runs
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore release;
        QSemaphore started;
        pool->start([&] {
            started.release();
            release.acquire(); // the read waits behind this
        });
        started.acquire();
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(start);
        ASSERT_TRUE(session.isLoading());
        FileEntry moved = start;
        moved.folderPath = c.folderPath;
        moved.relativePath = c.relativePath;
        ASSERT_TRUE(QFile::rename(pathOf(start), pathOf(moved)));
        entries.insert(a.id, moved);
        session.setFileIndex(entries, {});
        release.release();
        const bool done = QTest::qWaitFor([&] { return !session.isLoading(); }, 5000);
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        ASSERT_TRUE(done);
        settle();
        EXPECT_GE(loaded.count(), 1);
        EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none) << session.noticeText().toStdString();
        EXPECT_TRUE(session.isEditable());
        EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
        type(QStringLiteral("# Alpha\n\nbody\nmore\n"));
        session.saveNow();
        EXPECT_EQ(readBytes(pathOf(moved)), QByteArray("# Alpha\n\nbody\nmore\n"));
        EXPECT_FALSE(QFileInfo::exists(pathOf(start)));
        writeBytes(pathOf(moved), "# Alpha\n\nbody\n");
        session.closeFile();
    }
}

// Another program renames the open file (the watcher's index then has a
// row gone and a row new): the file stays open under the new row, and what
// was typed, before or after, goes to the new path; the old name is never
// made again.
TEST_F(SessionTest, AnOutsideRenameIsFollowed) {
    struct Case {
        const char* name;
        bool typeBefore;
        bool autosaveFirst; // the autosave finds the file gone before the index does
    };
    const Case cases[] = {{"nothing unsaved", false, false},
                          {"unsaved edits", true, false},
                          {"the autosave finds it gone first", true, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("r%1.md").arg(n);
        const QString renamed = folder + QStringLiteral("/renamed%1.md").arg(n);
        const FileEntry r = addFile(QStringLiteral("R%1").arg(n), name, "# R\n", QStringLiteral("R"));
        ++n;
        session.setFileIndex(entries, {});
        open(r);
        if (c.typeBefore)
            type(QStringLiteral("# R\nbefore"));
        ASSERT_TRUE(QFile::rename(pathOf(r), renamed));
        if (c.autosaveFirst) {
            scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
            ASSERT_EQ(session.notice(), Notice::removedFromDisk);
        }
        QSignalSpy followed(&session, &MarkdownEditorSession::openFileReindexed);
        const FileEntry moved{QStringLiteral("new") + r.id, folder, QFileInfo(renamed).fileName(),
                              QStringLiteral("R"), {}, 0, 0};
        entries.remove(r.id);
        entries.insert(moved.id, moved);
        session.setFileIndex(entries, {});
        ASSERT_EQ(followed.count(), 1);
        EXPECT_EQ(session.selectedFileId(), moved.id);
        EXPECT_EQ(session.notice(), Notice::none);
        EXPECT_FALSE(session.removedOpenFile());
        EXPECT_FALSE(session.hasHeldEdits());
        type(session.content() + QStringLiteral(" after"));
        scheduler.advance(MarkdownEditorSession::autosaveCapMs);
        EXPECT_EQ(readBytes(renamed), (c.typeBefore ? QByteArray("# R\nbefore after") : QByteArray("# R\n after")));
        EXPECT_FALSE(QFileInfo::exists(pathOf(r)));
        EXPECT_FALSE(session.isEditorDirty());
    }
}

// What each way of leaving the open file does with its typed text: written
// to its file when nothing stands against it, else set aside at once beside
// it (never over a file), with the toast saying where.
struct ExitState {
    const char* name;
    std::function<void(SessionTest&)> arrange; // the file `a` is open
    QByteArray fileAfter;                      // a.md after leaving
    QByteArray asideAfter;                     // "a (unsaved).md", empty when none
};
struct ExitPath {
    const char* name;
    std::function<QStringList(MarkdownEditorSession&, const FileEntry& other)> leave; // the paths set aside
    bool toasts;
};

class LeavingTheFile : public SessionTest,
                       public testing::WithParamInterface<std::tuple<ExitState, ExitPath>> {};

TEST_P(LeavingTheFile, PutsTheTypedTextOnDiskOrBesideTheFile) {
    const auto& [state, exit] = GetParam();
    open(a);
    state.arrange(*this);
    const QStringList asideReported = exit.leave(session, b);
    const QString aside = folder + QStringLiteral("/a (unsaved).md");
    EXPECT_EQ(readBytes(pathOf(a)), state.fileAfter);
    EXPECT_EQ(readBytes(aside), state.asideAfter);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/a (unsaved 2).md")));
    const QString told = QStringLiteral("Unsaved edits were kept in ") + aside;
    if (state.asideAfter.isEmpty()) {
        EXPECT_FALSE(env.toasts.contains(told));
        EXPECT_TRUE(asideReported.isEmpty());
    } else if (exit.toasts) {
        EXPECT_TRUE(env.toasts.contains(told)) << env.toasts.join(u'|').toStdString();
    } else {
        EXPECT_EQ(asideReported, QStringList{aside});
    }
    EXPECT_FALSE(session.hasHeldEdits());
    EXPECT_FALSE(session.isEditorDirty());
    // Nothing is left to write later.
    writesFail = false;
    scheduler.advance(60'000);
    EXPECT_EQ(readBytes(pathOf(a)), state.fileAfter);
}

void PrintTo(const std::tuple<ExitState, ExitPath>& c, std::ostream* os) {
    *os << std::get<0>(c).name << ", then " << std::get<1>(c).name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeavingTheFile,
    testing::Combine(
        testing::Values(
            ExitState{"typed, the autosave due", [](SessionTest& t) { t.type(QStringLiteral("mine")); },
                      "mine", {}},
            ExitState{"typed after keeping the edits of a deleted file, before the index lists it again",
                      [](SessionTest& t) {
                          t.type(QStringLiteral("mine"));
                          QFile::remove(t.pathOf(t.a));
                          t.entries.remove(t.a.id);
                          t.session.setFileIndex(t.entries, {});
                          t.session.keepMyChanges();
                          t.type(QStringLiteral("mine and more"));
                      },
                      "mine and more", {}},
            ExitState{"held against another program's change, typed on",
                      [](SessionTest& t) {
                          writeBehindOurBack(t.pathOf(t.a), "theirs\n");
                          t.type(QStringLiteral("mine"));
                          t.session.saveNow();
                          t.type(QStringLiteral("mine, typed on"));
                      },
                      "theirs\n", "mine, typed on"},
            ExitState{"deleted with unsaved edits",
                      [](SessionTest& t) {
                          t.type(QStringLiteral("mine"));
                          QFile::remove(t.pathOf(t.a));
                          t.entries.remove(t.a.id);
                          t.session.setFileIndex(t.entries, {});
                      },
                      {}, "mine"},
            ExitState{"a write that keeps failing, typed on",
                      [](SessionTest& t) {
                          t.makeWritesFail();
                          t.type(QStringLiteral("first"));
                          t.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
                          t.type(QStringLiteral("first, then more"));
                      },
                      "# Alpha\n\nbody\n", "first, then more"}),
        testing::Values(ExitPath{"another file opened",
                                 [](MarkdownEditorSession& s, const FileEntry& other) {
                                     s.selectFile(other);
                                     return QStringList();
                                 },
                                 true},
                        ExitPath{"closed",
                                 [](MarkdownEditorSession& s, const FileEntry&) {
                                     s.closeFile();
                                     return QStringList();
                                 },
                                 true},
                        ExitPath{"quit",
                                 [](MarkdownEditorSession& s, const FileEntry&) {
                                     QStringList aside = s.keepHeldEditsAside();
                                     s.closeFile();
                                     return aside;
                                 },
                                 false})));

// The copy made at quit keeps the file's line endings and takes the note's
// earlier copy along, and goes to the top of the registered folder when the
// file's folder is gone (nowhere outside it, and none in the home folder);
// another note's copy is never written over.
TEST_F(SessionTest, TheQuitCopyKeepsLineEndingsAndFindsAFolder) {
    struct Case {
        const char* name;
        QByteArray disk;
        bool folderGone;
        bool everyFolderGone;
        QString expectedPath;
        QByteArray expected;
    };
    const QString home = QDir::homePath();
    QFile::remove(home + QStringLiteral("/c.md"));
    QFile::remove(home + QStringLiteral("/c (unsaved).md"));
    const Case cases[] = {
        {"line feeds", "# C\nline\n", false, false, folder + QStringLiteral("/c (unsaved).md"),
         "# C\nline\nmine\n\n---\n\nUnsaved edits of this note set aside earlier:\n\nearlier"},
        {"CR LF", "# C\r\nline\r\n", false, false, folder + QStringLiteral("/c (unsaved).md"),
         "# C\r\nline\r\nmine\r\n\r\n---\r\n\r\nUnsaved edits of this note set aside earlier:\r\n\r\nearlier"},
        // At the top of its registered folder, never outside it.
        {"the folder gone", "# C\nline\n", true, false, folder + QStringLiteral("/sub - c (unsaved).md"),
         "# C\nline\nmine\n"},
        // The home folder only when no registered place is left: never lost.
        {"every folder gone", "# C\nline\n", true, true, home + QStringLiteral("/c (unsaved).md"), "# C\nline\nmine\n"},
    };
    const QString sub = folder + QStringLiteral("/sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder + QStringLiteral("/c (unsaved).md"), "earlier");
        env.recordAsWritten(folder + QStringLiteral("/c (unsaved).md"));
        QDir().mkpath(sub);
        const FileEntry entry = addFile(QStringLiteral("C") + QString::fromLatin1(c.name),
                                        c.folderGone ? QStringLiteral("sub/c.md") : QStringLiteral("c.md"), c.disk,
                                        QStringLiteral("C"));
        session.setFileIndex(entries, {});
        open(entry);
        writeBehindOurBack(pathOf(entry), c.disk + "theirs\n");
        type(QStringLiteral("# C\nline\nmine\n"));
        session.saveNow(); // held against their change
        ASSERT_TRUE(session.hasHeldEdits());
        if (c.folderGone) {
            ASSERT_TRUE(QDir(c.everyFolderGone ? folder : sub).removeRecursively());
        }
        EXPECT_EQ(session.keepHeldEditsAside(), QStringList{c.expectedPath});
        EXPECT_EQ(readBytes(c.expectedPath), c.expected);
        if (c.folderGone && !c.everyFolderGone) {
            EXPECT_EQ(readBytes(folder + QStringLiteral("/c (unsaved).md")), QByteArray("earlier"));
            EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/c (unsaved).md")));
        }
        session.closeFile();
    }
    QFile::remove(home + QStringLiteral("/c (unsaved).md"));
}

// A save changes the file only where the text changed: lines the person did
// not touch keep their own ends (CR LF, LF, CR, U+2029, mixed in one file),
// a new line takes the end of the line it came from, two edited lines side
// by side each keep their own, and a byte-order mark stays. Each file × each
// edit, as the bytes on disk.
TEST_F(SessionTest, ASaveChangesTheBytesOnlyWhereTheTextChanged) {
    const QString ps = QChar(0x2029);
    const QString bom = QChar(0xFEFF);
    // The edits, made on the text as the editor shows it.
    const auto typeOnLine1 = [](QString t) { return t.insert(t.indexOf(u'\n'), u'!'); };
    const auto newLineAfterLine2 = [](QString t) { return t.insert(t.indexOf(u'\n', t.indexOf(u'\n') + 1) + 1, "new\n"); };
    const auto deleteLine2 = [](QString t) {
        const qsizetype first = t.indexOf(u'\n');
        return t.remove(first + 1, t.indexOf(u'\n', first + 1) - first);
    };
    const auto append = [](QString t) { return t + "end"; };
    // A line put on top and the last line changed: the lines between keep
    // their ends though they moved down.
    const auto twoEditsApart = [](QString t) {
        t.insert(t.endsWith(u'\n') ? t.size() - 1 : t.size(), u'!');
        return "top\n" + t;
    };
    // The first two lines both typed in: each keeps its own end.
    const auto typeOnLines1And2 = [](QString t) {
        t.insert(t.indexOf(u'\n', t.indexOf(u'\n') + 1), u'!');
        return t.insert(t.indexOf(u'\n'), u'!');
    };
    const std::function<QString(QString)> edits[] = {typeOnLine1, newLineAfterLine2, deleteLine2, append,
                                                     twoEditsApart, typeOnLines1And2};
    const struct {
        const char* name;
        QString disk;
        QString expected[6]; // after each edit, in order
    } files[] = {
        {"CR LF and LF mixed",
         "# T\r\nline one\nline two\r\n",
         {"# T!\r\nline one\nline two\r\n", "# T\r\nline one\nnew\nline two\r\n", "# T\r\nline two\r\n",
          "# T\r\nline one\nline two\r\nend", "top\r\n# T\r\nline one\nline two!\r\n",
          "# T!\r\nline one!\nline two\r\n"}},
        {"CR only",
         "# T\rone\rtwo\r",
         {"# T!\rone\rtwo\r", "# T\rone\rnew\rtwo\r", "# T\rtwo\r", "# T\rone\rtwo\rend", "top\r# T\rone\rtwo!\r",
          "# T!\rone!\rtwo\r"}},
        {"a lone CR among LF",
         "# T\none\rtwo\n",
         {"# T!\none\rtwo\n", "# T\none\rnew\rtwo\n", "# T\ntwo\n", "# T\none\rtwo\nend", "top\n# T\none\rtwo!\n",
          "# T!\none!\rtwo\n"}},
        {"U+2029",
         "# T" + ps + "one\ntwo",
         {"# T!" + ps + "one\ntwo", "# T" + ps + "one\nnew\ntwo", "# T" + ps + "two", "# T" + ps + "one\ntwoend",
          "top" + ps + "# T" + ps + "one\ntwo!", "# T!" + ps + "one!\ntwo"}},
        {"a byte-order mark and CR LF",
         bom + "---\r\ntags: [a]\r\n---\r\n# T\r\nbody\r\n",
         {bom + "---!\r\ntags: [a]\r\n---\r\n# T\r\nbody\r\n", bom + "---\r\ntags: [a]\r\nnew\r\n---\r\n# T\r\nbody\r\n",
          bom + "---\r\n---\r\n# T\r\nbody\r\n", bom + "---\r\ntags: [a]\r\n---\r\n# T\r\nbody\r\nend",
          bom + "top\r\n---\r\ntags: [a]\r\n---\r\n# T\r\nbody!\r\n",
          bom + "---!\r\ntags: [a]!\r\n---\r\n# T\r\nbody\r\n"}},
        {"line feeds only",
         "# T\none\ntwo\n",
         {"# T!\none\ntwo\n", "# T\none\nnew\ntwo\n", "# T\ntwo\n", "# T\none\ntwo\nend", "top\n# T\none\ntwo!\n",
          "# T!\none!\ntwo\n"}},
    };
    int n = 0;
    for (const auto& file : files) {
        for (size_t e = 0; e < std::size(edits); ++e) {
            SCOPED_TRACE(std::string(file.name) + ", edit " + std::to_string(e));
            const FileEntry entry = addFile(QStringLiteral("E%1").arg(n), QStringLiteral("e%1.md").arg(n),
                                            file.disk.toUtf8(), QStringLiteral("T"));
            ++n;
            session.setFileIndex(entries, {});
            open(entry);
            ASSERT_FALSE(session.content().contains(u'\r'));
            ASSERT_FALSE(session.content().contains(bom)) << "the mark is no part of the text";
            type(edits[e](session.content()));
            session.saveNow();
            EXPECT_EQ(readBytes(pathOf(entry)), file.expected[e].toUtf8());
            // Typed on: the next save keeps what the first one wrote.
            type(session.content() + QStringLiteral("x"));
            session.saveNow();
            EXPECT_EQ(readBytes(pathOf(entry)), (file.expected[e] + QStringLiteral("x")).toUtf8());
        }
    }
}

// A note with a byte-order mark or CR LF line ends: the editor's save and
// the folder's scan read the same title and tags, and the editor styles its
// heading as a heading.
TEST_F(SessionTest, ANoteWithAMarkOrCrLfReadsAlikeAfterASaveAndAScan) {
    const QString bom = QChar(0xFEFF);
    const struct {
        const char* name;
        QString disk;
    } notes[] = {
        {"mark", bom + "---\ntags:\n  - work\n  - home\n---\n\n# Plans\nbody\n"},
        {"CR LF", "---\r\ntags: [work, home]\r\n---\r\n\r\n# Plans\r\nbody\r\n"},
        {"mark and CR LF", bom + "# Plans\r\n\r\n---\r\nbody\r\n"},
    };
    int n = 0;
    for (const auto& note : notes) {
        SCOPED_TRACE(note.name);
        const QString name = QStringLiteral("note%1.md").arg(n++);
        writeBytes(folder + u'/' + name, note.disk.toUtf8());
        FolderIndexer(*env.db).indexFolder(folder);
        std::optional<FileEntry> scanned = env.db->fetchFile(folder, name);
        ASSERT_TRUE(scanned);
        QStringList scannedTags;
        for (const Tag& tag : env.db->fetchTags(scanned->id))
            scannedTags << tag.name;
        EXPECT_EQ(scanned->title, QStringLiteral("Plans"));

        entries.insert(scanned->id, *scanned);
        session.setFileIndex(entries, {{scanned->id, scannedTags}});
        open(*scanned);
        const QList<MarkdownStyler::Run> runs = MarkdownStyler::styledRuns(session.content());
        const qsizetype heading = session.content().indexOf(QStringLiteral("# Plans"));
        EXPECT_TRUE(std::any_of(runs.cbegin(), runs.cend(), [&](const MarkdownStyler::Run& run) {
            return run.style == MarkdownStyler::Style::heading(1) && run.range.location == heading + 2;
        })) << "the heading is styled";
        QSignalSpy reindexed(&session, &MarkdownEditorSession::reindexed);
        type(session.content() + QStringLiteral("typed\n"));
        session.saveNow();
        EXPECT_FALSE(reindexed.wait(300)) << "nothing to write: the same title and tags";
        const std::optional<FileEntry> saved = env.db->fetchFile(folder, name);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->title, scanned->title);
        QStringList savedTags;
        for (const Tag& tag : env.db->fetchTags(saved->id))
            savedTags << tag.name;
        EXPECT_EQ(savedTags, scannedTags);
        // And a scan after the save reads what the save left.
        FolderIndexer(*env.db).indexFolder(folder);
        EXPECT_EQ(env.db->fetchFile(folder, name)->title, QStringLiteral("Plans"));
        QStringList rescannedTags;
        for (const Tag& tag : env.db->fetchTags(saved->id))
            rescannedTags << tag.name;
        EXPECT_EQ(rescannedTags, scannedTags);
        EXPECT_TRUE(readBytes(folder + u'/' + name).startsWith(note.disk.toUtf8().left(6))) << "the mark stays";
        session.closeFile();
    }
}

// The autosave's three-second cap starts again after an explicit save, so
// steady typing that follows is written within three seconds too.
TEST_F(SessionTest, TheCapStartsAgainAfterASaveCancelledIt) {
    open(a);
    type(QStringLiteral("one"));
    session.saveNow(); // cancels both timers
    ASSERT_EQ(readBytes(pathOf(a)), QByteArray("one"));
    QString text = QStringLiteral("one");
    for (int i = 0; i < 11; ++i) { // keys 300 ms apart for 3.3 s
        text += u'x';
        type(text);
        scheduler.advance(300);
    }
    EXPECT_GE(readBytes(pathOf(a)).size(), qsizetype(3 + 10)) << "a key typed 3 s ago is on disk";
}

TEST(KeptEditsNoticeTest, EveryPathKeptBeforeTheNextStartIsTold) {
    QTemporaryDir dir;
    Defaults defaults(dir.path() + QStringLiteral("/defaults.json"));
    EXPECT_FALSE(KeptEditsNotice::take(defaults));
    const QString a = dir.path() + QStringLiteral("/a (unsaved).md");
    const QString b = dir.path() + QStringLiteral("/b (unsaved).md");
    const QString forgotten = dir.path() + QStringLiteral("/c (unsaved).md");
    for (const QString& path : {a, b, forgotten})
        writeBytes(path, "words");
    KeptEditsNotice::remember(defaults, {a});
    KeptEditsNotice::remember(defaults, {});
    KeptEditsNotice::remember(defaults, {forgotten, b, a});
    KeptEditsNotice::remember(defaults, {dir.path() + QStringLiteral("/gone since.md")});
    KeptEditsNotice::forget(defaults, forgotten);
    EXPECT_EQ(KeptEditsNotice::take(defaults),
              QStringLiteral("Unsaved edits from the last session were kept in ") + a + QStringLiteral(", ") + b);
    EXPECT_FALSE(KeptEditsNotice::take(defaults)) << "told once";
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
