// Another program's change to the open note under unsaved words: both are
// kept, without a question, when each changed a different part of the note
// (its frontmatter, its body); where both changed the same part, the notice
// says what each choice drops.

#include "EditorCoreTestSupport.h"
#include "support/TestUtil.h"

#include "ui/editor/core/MarkdownEditorSession.h"

#include "model/DatabaseManager.h"
#include "platform/Error.h"
#include "vault/StampedWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace vantle {
namespace {

using Notice = MarkdownEditorSession::Notice;

// Written with a modification time that surely differs from ours.
void writeAsAnotherProgram(const QString& path, const QString& text) {
    ASSERT_TRUE(test::writeAsAnotherProgram(path, text));
}

// One note open in a session of its own, with the base text on disk.
struct OpenNote {
    explicit OpenNote(const QString& base) {
        EXPECT_TRUE(dir.isValid());
        env.folder = dir.path();
        env.watchedFile = path();
        env.db = std::make_shared<DatabaseManager>(true);
        entry = FileEntry{QStringLiteral("N"), dir.path(), QStringLiteral("plan.md"), QStringLiteral("Plan"), {}, 0, 0};
        env.db->insertFileEntry(entry);
        writeAsAnotherProgram(path(), base);
        entries.insert(entry.id, entry);
        session.setFileIndex(entries, {});
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(entry);
        EXPECT_TRUE(loaded.wait(5000));
        QCoreApplication::processEvents(); // the text put in is taken
    }
    QString path() const { return dir.path() + QStringLiteral("/plan.md"); }
    // Typed, with the caret after `caretAfter`.
    void type(const QString& text, const QString& caretAfter) {
        session.handleEditorTextChange(text);
        session.setEditorSelection({text.indexOf(caretAfter) + caretAfter.size(), 0});
    }

    QTemporaryDir dir;
    test::FakeEnvironment env;
    test::ManualScheduler scheduler;
    FileEntry entry;
    QHash<QString, FileEntry> entries;
    MarkdownEditorSession session{env, scheduler};
};

const QString kUnsavedBody = QStringLiteral("# Plan\n\nbody\nmine\n");
const QString kBaseBody = QStringLiteral("# Plan\n\nbody\n");

TEST(OutsideChangeTest, DifferentPartsAreBothKeptTheSamePartIsOfferedWithWhatEachChoiceDrops) {
    const struct {
        const char* name;
        QString base;
        QString mine;
        QString theirs;
        QString merged; // empty: they overlap
        QString drops;
        QString caretAfter = QStringLiteral("mine"); // where the person typed last
    } cases[] = {
        {"an agent's tag; words typed in the body", kBaseBody, kUnsavedBody,
         "---\ntags:\n  - urgent\n---\n\n" + kBaseBody, "---\ntags:\n  - urgent\n---\n\n" + kUnsavedBody, {}},
        {"a tag taken off; words typed in the body", "---\ntags:\n  - a\n  - b\n---\n\n" + kBaseBody,
         "---\ntags:\n  - a\n  - b\n---\n\n" + kUnsavedBody, kBaseBody, kUnsavedBody, {}},
        {"their body; my frontmatter", "---\ntitle: Plan\n---\n\n" + kBaseBody,
         "---\ntitle: Plan B\n---\n\n" + kBaseBody, "---\ntitle: Plan\n---\n\n" + kUnsavedBody,
         "---\ntitle: Plan B\n---\n\n" + kUnsavedBody, {}, "Plan B"},
        {"both in the frontmatter", "---\ntitle: Plan\n---\n\n" + kBaseBody, "---\ntitle: Plan B\n---\n\n" + kBaseBody,
         "---\ntags:\n  - urgent\ntitle: Plan\n---\n\n" + kBaseBody, {},
         "Keep My Changes drops its change to the tags (now urgent); Reload from Disk drops your edits to the "
         "frontmatter."},
        {"their tag; my frontmatter and body", kBaseBody, "---\ntitle: Plan B\n---\n\n" + kUnsavedBody,
         "---\ntags:\n  - urgent\n  - later\n---\n\n" + kBaseBody, {},
         "Keep My Changes drops its change to the tags (now urgent, later); Reload from Disk drops your edits "
         "to the frontmatter and the body."},
        {"both in the body", kBaseBody, kUnsavedBody, "# Plan\n\nbody\ntheirs\n", {},
         "Keep My Changes drops its change to the body; Reload from Disk drops your edits to the body."},
    };
    // Noticed when the index reports the change, or when the autosave finds it.
    const struct {
        const char* name;
        std::function<void(OpenNote&)> notice;
    } paths[] = {
        {"the index", [](OpenNote& note) { note.session.setFileIndex(note.entries, {}); }},
        {"the autosave", [](OpenNote& note) { note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs); }},
    };
    for (const auto& c : cases) {
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(c.name) + ", seen by " + path.name);
            OpenNote note(c.base);
            note.type(c.mine, c.caretAfter);
            writeAsAnotherProgram(note.path(), c.theirs);
            path.notice(note);
            if (!c.merged.isEmpty()) {
                EXPECT_EQ(note.session.notice(), Notice::none) << note.session.noticeText().toStdString();
                EXPECT_FALSE(note.session.hasHeldEdits());
                EXPECT_EQ(note.session.content(), c.merged);
                EXPECT_EQ(note.session.editorSelection().location, c.merged.indexOf(c.caretAfter) + c.caretAfter.size())
                    << "the caret stays on its words";
                note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
                EXPECT_EQ(test::fileText(note.path()), c.merged);
                EXPECT_FALSE(note.session.isEditorDirty());
                EXPECT_TRUE(note.env.toasts.isEmpty()) << note.env.toasts.join(u'\n').toStdString();
                EXPECT_EQ(QDir(note.dir.path()).entryList(QDir::Files), QStringList{"plan.md"}) << "no copy";
                continue;
            }
            EXPECT_EQ(note.session.notice(), Notice::changedOnDisk);
            EXPECT_TRUE(note.session.noticeText().startsWith(
                "This file was changed by another program. Your edits are not saved. " + c.drops))
                << note.session.noticeText().toStdString();
            EXPECT_EQ(note.session.content(), c.mine);
            note.scheduler.advance(60'000);
            EXPECT_EQ(test::fileText(note.path()), c.theirs) << "nothing written over it before the choice";
            note.session.keepMyChanges();
            EXPECT_EQ(test::fileText(note.path()), c.mine);
        }
    }
}

// The tag rows' own rewrite of a note whose save failed: the new tags and
// the typed words both reach the file once the write goes through.
TEST(OutsideChangeTest, TheProgramsTagRewriteAfterAFailedSaveKeepsBoth) {
    OpenNote note(kBaseBody);
    bool writesFail = true;
    note.session.setWriterForTesting([&](const QString& path, const QString& content, const std::optional<EditorFile::Stamp>& expected) {
        if (writesFail)
            throw Error(QStringLiteral("No space left on device"));
        return EditorFile::write(path, content, expected);
    });
    note.type(kUnsavedBody, "mine");
    note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_EQ(note.session.notice(), Notice::saveFailed);
    writesFail = false;
    writeAsAnotherProgram(note.path(), "---\ntags:\n  - work\n---\n\n" + kBaseBody);
    note.session.takeProgramRewrite();
    EXPECT_EQ(note.session.content(), "---\ntags:\n  - work\n---\n\n" + kUnsavedBody);
    note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(test::fileText(note.path()), "---\ntags:\n  - work\n---\n\n" + kUnsavedBody);
    EXPECT_FALSE(note.session.isEditorDirty());
    EXPECT_EQ(note.session.notice(), Notice::none);
}

// Another program's write that lands right after a save has renamed its
// file into place, before anything could look at the file again: the note
// still tells it from its own write, and neither the next save nor a merge
// writes over it.
TEST(OutsideChangeTest, AWriteRightAfterASaveIsStillAnotherProgramsChange) {
    OpenNote note(kBaseBody);
    const QString theirs = QStringLiteral("# Theirs\n\nan agent's line\n");
    bool first = true;
    StampedWrite::setHookForTesting([&](StampedWrite::Moment moment, const QString& path) {
        if (moment == StampedWrite::Moment::afterPublish && std::exchange(first, false))
            writeAsAnotherProgram(path, theirs);
    });
    const auto clear = qScopeGuard([] { StampedWrite::setHookForTesting({}); });
    note.type(kUnsavedBody, "mine");
    note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_FALSE(first) << "the other write never came";
    note.type(kUnsavedBody + "more\n", "more");
    note.scheduler.advance(MarkdownEditorSession::autosaveDelayMs);

    EXPECT_EQ(test::fileText(note.path()), theirs) << "written over";
    EXPECT_EQ(note.session.notice(), Notice::changedOnDisk);
    EXPECT_EQ(note.session.content(), kUnsavedBody + "more\n");
}

} // namespace
} // namespace vantle
