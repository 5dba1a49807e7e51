// The files section with its editor: another program's changes to the open
// note (a write, a tag, a deletion, protection) never cost what the user typed.
#include "FilesSectionFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {

// Another program's write, with a modification time that surely differs.
void writeBehindOurBack(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const QDateTime later = QDateTime::currentDateTime().addSecs(100);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
}

TEST_F(FilesSectionEdits, ATagAddedDuringAConflictKeepsTheTypedText) {
    open("a/plan.md");
    QTest::keyClicks(editor(), " mine");
    writeBehindOurBack(vault + "/a/plan.md", "# Plan\ntheirs\n");
    session().saveNow();
    ASSERT_EQ(session().notice(), MarkdownEditorSession::Notice::changedOnDisk);
    // Held for the user's choice: unsaved, but no write is on its way.
    FileHeaderBar* header = section->filesView()->detail()->headerBar();
    EXPECT_EQ(header->dirtyDotOpacity().target(), 1.0);
    EXPECT_EQ(header->statusOpacity().target(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return !header->status()->isVisible(); }));
    EXPECT_TRUE(header->dirtyDot()->isVisible());

    const QString tagId = store->db().findOrCreateTagIds({"work"}).first();
    section->filesView()->operations().addFileTag(*state().openFile(), Tag{tagId, "work", "#ff0000", 0});
    // The disk has the other program's text with the tag; the editor still
    // has the typed text, with the tag too, and the choice.
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "---\ntags:\n  - work\n---\n\n# Plan\ntheirs\n");
    EXPECT_EQ(session().content(), "---\ntags:\n  - work\n---\n\n# Plan\n mine");
    EXPECT_TRUE(session().isEditorDirty());
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::changedOnDisk);

    session().keepMyChanges();
    ASSERT_TRUE(written());
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "---\ntags:\n  - work\n---\n\n# Plan\n mine");
}

// An agent tags the open note while the person's words in its body are
// not saved yet: both reach the file and the index, with no question. Where
// both changed the frontmatter, the notice says what each choice drops.
TEST_F(FilesSectionEdits, AnAgentsTagOnTheOpenNoteKeepsTheUnsavedWords) {
    store->startMCPServer();
    ASSERT_TRUE(store->mcpServer());
    test::ProgramMcp agent(store->mcpServer()->actualPort(), agentToken);
    const QString path = vault + "/a/plan.md";
    open("a/plan.md");
    const QString id = *session().selectedFileId();
    QTest::keyClicks(editor(), " mine");
    ASSERT_TRUE(session().isEditorDirty());
    EXPECT_TRUE(agent.callTool("tag_file", {{"file_id", id}, {"add", QJsonArray{"urgent"}}}).contains("\"ok\":true"));
    const QString both = "---\ntags:\n  - urgent\n---\n\n# Plan\n mine";
    EXPECT_TRUE(waitUntil([&] { return test::fileText(path) == both && !session().isEditorDirty(); }, 10000))
        << test::fileText(path).toStdString() << " / " << session().content().toStdString();
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none) << session().noticeText().toStdString();
    EXPECT_EQ(editor()->currentText(), both);
    EXPECT_EQ(editor()->textCursor().position(), both.size()) << "the caret stays after the typed words";
    QStringList tags;
    for (const Tag& tag : store->db().fetchTags(id))
        tags << tag.name;
    EXPECT_EQ(tags, QStringList{"urgent"});

    // Both in the frontmatter: the person's title line, the agent's tags.
    QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Down); // into the block
    QTest::keyClicks(editor(), "title: x");
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_EQ(session().content(), "---\ntitle: x\ntags:\n  - urgent\n---\n\n# Plan\n mine");
    EXPECT_TRUE(agent.callTool("tag_file", {{"file_id", id}, {"add", QJsonArray{"later"}}}).contains("\"ok\":true"));
    ASSERT_TRUE(waitUntil([&] { return session().notice() == MarkdownEditorSession::Notice::changedOnDisk; }, 10000));
    auto* label = section->findChild<MarkdownEditorPane*>()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(waitUntil([&] {
        return label->text().startsWith("This file was changed by another program. Your edits are not saved. Keep "
                                        "My Changes drops its change to the tags (now urgent, later); Reload from "
                                        "Disk drops your edits to the frontmatter.");
    })) << label->text().toStdString();
}

// Read-only notes and folders as the person set them: a 0444 note shows
// read-only with a notice and keys change nothing; a writable note in a
// 0555 folder is saved where it is; a note protected while open is not
// written, the message names it, and its words stay in its registered
// folder.
TEST_F(FilesSectionEdits, ProtectedNotesAndFoldersAreHonouredAndNoWordIsLost) {
    const QString path = vault + "/a/plan.md";
    const QByteArray folder = QFile::encodeName(vault + "/a");
    const auto inode = [](const QString& file) {
        struct stat info {};
        ::stat(QFile::encodeName(file).constData(), &info);
        return info.st_ino;
    };
    test::WithoutPermissionOverride refused;
    const ino_t before = inode(path);

    // Write-protected: shown, read-only, with a notice.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
    state().selectFile(*store->db().fetchFile(vault, "a/plan.md"));
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->currentText() == "# Plan\n" && !session().isLoading(); }));
    EXPECT_TRUE(editor()->isReadOnly());
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::readOnly);
    EXPECT_EQ(session().noticeText(), "This file is write-protected, so it is read-only and won't be saved.");
    editor()->setFocus();
    QTest::keyClicks(editor(), "typed");
    test::spin(MarkdownEditorSession::autosaveDelayMs + 200);
    EXPECT_EQ(test::fileText(path), "# Plan\n");
    EXPECT_EQ(inode(path), before);
    EXPECT_FALSE(session().isEditorDirty());

    // Writable again, in a folder that takes no new file: saved in place.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    state().fileChosen(*session().selectedFileId()); // chosen again, read again
    ASSERT_TRUE(waitUntil([&] { return session().isEditable() && !editor()->isReadOnly(); }));
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none);
    QTextCursor cursor = editor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor()->setTextCursor(cursor);
    QTest::keyClicks(editor(), " mine");
    session().saveNow();
    ASSERT_TRUE(written());
    EXPECT_EQ(test::fileText(path), "# Plan\n mine");
    EXPECT_EQ(inode(path), before);
    EXPECT_FALSE(session().isEditorDirty());
    EXPECT_FALSE(store->toast().has_value());

    // Protected while open: not written; the message names the note, and
    // the words stand at the top of the registered folder (their own folder
    // takes none), not in the home folder.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    QTest::keyClicks(editor(), " more");
    session().saveNow();
    ASSERT_TRUE(written());
    EXPECT_EQ(test::fileText(path), "# Plan\n mine");
    ASSERT_TRUE(store->toast().has_value());
    EXPECT_EQ(store->toast()->message, "Failed to save: Couldn't write " + path + ": Permission denied");
    EXPECT_EQ(session().heldCopyPath(), vault + "/a - plan (unsaved).md");
    EXPECT_EQ(test::fileText(vault + "/a - plan (unsaved).md"), "# Plan\n mine more");
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/plan (unsaved).md"));
    ::chmod(folder.constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

TEST_F(FilesSectionEdits, TheOpenFileDeletedOutsideStaysOnShowWithItsEdits) {
    open("a/plan.md");
    QTest::keyClicks(editor(), " mine");
    ASSERT_TRUE(QFile::remove(vault + "/a/plan.md"));
    store->fileWatcher()->indexFolderSync(vault); // what the watcher does next
    ASSERT_TRUE(waitUntil([&] { return session().removedOpenFile().has_value(); }));
    test::spin(MarkdownEditorSession::autosaveDelayMs + 200);
    EXPECT_TRUE(section->filesView()->detail()->showsOpenFile());
    EXPECT_EQ(editor()->currentText(), "# Plan\n mine");
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::removedFromDisk);
    EXPECT_FALSE(QFileInfo::exists(vault + "/a/plan.md")) << "nothing written back unasked";

    // Kept: back at its path, indexed anew, and still open with the text.
    session().keepMyChanges();
    ASSERT_TRUE(written());
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n mine");
    EXPECT_TRUE(section->filesView()->detail()->showsOpenFile());
    std::optional<FileEntry> back;
    ASSERT_TRUE(waitUntil([&] {
        back = store->db().fetchFile(vault, "a/plan.md");
        return back && state().selectedFileId() == back->id && !session().removedOpenFile();
    }));
    EXPECT_EQ(session().selectedFileId(), back->id);
    EXPECT_TRUE(section->filesView()->detail()->showsOpenFile());
    EXPECT_EQ(section->filesView()->detail()->headerBar()->title()->text(), "Plan");
    EXPECT_EQ(editor()->currentText(), "# Plan\n mine");
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none);

    // Typing goes on into the same file.
    QTest::keyClicks(editor(), " more");
    test::spin(MarkdownEditorSession::autosaveDelayMs + 400);
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n mine more");
    EXPECT_FALSE(session().isEditorDirty());
}

// A saved note deleted by another program while its text has the keys:
// the note closes with a toast that says so, and the keys stay on the
// files screen (its list of files), not on a control that leaves it.
TEST_F(FilesSectionEdits, ASavedNoteDeletedOutsideSaysSoAndKeepsTheKeysHere) {
    open("a/plan.md");
    QApplication::setActiveWindow(section.get());
    ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    ASSERT_TRUE(QFile::remove(vault + "/a/plan.md"));
    store->fileWatcher()->indexFolderSync(vault); // what the watcher does next
    ASSERT_TRUE(waitUntil([&] { return !section->filesView()->detail()->showsOpenFile(); }));
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, vault + "/a/plan.md was moved or deleted by another program.");
    // The list takes the keys on the turn after the note closes.
    QWidget* outline = section->filesView()->sidebar()->outline();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == outline; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// Keys typed the moment a new note is asked for, on whatever had the focus,
// wait for the note and go into it at its end, in order.
TEST_F(FilesSectionEdits, KeysTypedRightAfterNewFileGoIntoTheNewNote) {
    ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(open("a/plan.md"));
    bool pressed = false;
    QPushButton* button = focusedButton(&pressed);
    // As the New File command does.
    TypingHold::shared().holdWhile([&] { return store->createFile(); });
    QTest::keyClicks(button, "quick 1");
    QTest::keyClick(button, Qt::Key_Left);
    QTest::keyClicks(QApplication::focusWidget(), "y");
    const QString path = vault + "/Untitled.md";
    EXPECT_TRUE(waitUntil([&] { return test::fileText(path) == "# Untitled\n\nquick y1"; },
                          MarkdownEditorSession::autosaveDelayMs + 5000))
        << test::fileText(path).toStdString();
    EXPECT_FALSE(pressed);
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n");
    EXPECT_FALSE(TypingHold::shared().isHolding());
    delete button;
}

// The session's retry timer lives as long as the session; a failing save at
// teardown is kept beside the file and told of at the next start.
TEST_F(FilesSectionEdits, DestroyedWithAFailingSaveKeepsTheTextAside) {
    open("a/plan.md");
    session().setWriterForTesting(
        [](const QString&, const QString&, const std::optional<EditorFile::Stamp>&) -> EditorFile::Stamp { throw Error(QStringLiteral("No space left on device")); });
    QTest::keyClicks(editor(), " mine");
    session().saveNow();
    ASSERT_TRUE(written());
    ASSERT_TRUE(session().hasHeldEdits());
    section.reset();
    EXPECT_EQ(test::fileText(vault + "/a/plan (unsaved).md"), "# Plan\n mine");
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n");
    EXPECT_EQ(KeptEditsNotice::take(Defaults::standard()),
              "Unsaved edits from the last session were kept in " + vault + "/a/plan (unsaved).md");
    EXPECT_FALSE(KeptEditsNotice::take(Defaults::standard())) << "told once";
}

// Closing the window only hides it: typed text is written, or, when held
// against another program, set aside at once; the window's next showing
// says where, and the note then shows what its disk holds.
TEST_F(FilesSectionEdits, ClosingTheWindowLeavesNoTextOutOfSight) {
    open("a/plan.md");
    QTest::keyClicks(editor(), " one");
    section->close();
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n one") << "written as the window closed";
    EXPECT_FALSE(session().isEditorDirty());

    section->show();
    QTest::keyClicks(editor(), " two");
    writeBehindOurBack(vault + "/a/plan.md", "# Theirs\n");
    session().saveNow(); // finds the other program's change and holds the text
    ASSERT_TRUE(session().hasHeldEdits());
    section->close();
    const QString aside = vault + "/a/plan (unsaved).md";
    EXPECT_EQ(test::fileText(aside), "# Plan\n one two");
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Theirs\n");
    EXPECT_FALSE(session().hasHeldEdits());
    store->showToast("something else", ToastMessage::ToastType::info);

    section->show();
    ASSERT_TRUE(store->toast().has_value());
    EXPECT_EQ(store->toast()->message, "Unsaved edits were kept in " + aside);
    EXPECT_FALSE(KeptEditsNotice::take(Defaults::standard())) << "told once";
    EXPECT_TRUE(waitUntil([&] { return editor()->currentText() == "# Theirs\n"; }))
        << editor()->currentText().toStdString();
}

// The folder watcher knows the editor's own save by what it wrote: another
// program's write or rename right after an autosave, inside the watcher's
// quiet period, still reaches the open note.
TEST_F(FilesSectionEdits, AnOutsideChangeRightAfterTheOwnSaveIsSeen) {
    enum class After { nothing, outsideWrite, rename };
    struct Case {
        const char* name;
        After after;
    };
    for (const Case& c : {Case{"own save only", After::nothing}, Case{"outside write", After::outsideWrite},
                          Case{"rename", After::rename}}) {
        SCOPED_TRACE(c.name);
        section.reset();
        const QString moved = vault + "/a/moved.md";
        if (QFile::exists(moved)) {
            ASSERT_TRUE(QFile::rename(moved, vault + "/a/plan.md"));
        }
        writeBehindOurBack(vault + "/a/plan.md", "# Plan\n");
        store->fileWatcher()->indexFolderSync(vault);
        store->addFolder(vault); // watched, as at the program's start
        section = std::make_unique<FilesSection>(*store);
        section->show();
        open("a/plan.md");
        QTest::keyClicks(editor(), " mine");
        session().saveNow();
        ASSERT_TRUE(written());
        ASSERT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\n mine");
        QTest::qWait(50); // well inside the watcher's quiet period
        switch (c.after) {
        case After::nothing: break;
        case After::outsideWrite: writeBehindOurBack(vault + "/a/plan.md", "# Theirs\n"); break;
        case After::rename: ASSERT_TRUE(QFile::rename(vault + "/a/plan.md", moved)); break;
        }
        switch (c.after) {
        case After::nothing:
            test::spin(2000);
            EXPECT_EQ(editor()->currentText(), "# Plan\n mine");
            EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none);
            break;
        case After::outsideWrite:
            // Nothing unsaved: the other program's text shows at once.
            EXPECT_TRUE(waitUntil([&] { return editor()->currentText() == "# Theirs\n"; }, 10000))
                << editor()->currentText().toStdString();
            break;
        case After::rename:
            EXPECT_TRUE(waitUntil(
                [&] { return session().openEntry() && session().openEntry()->relativePath == "a/moved.md"; },
                10000));
            EXPECT_EQ(editor()->currentText(), "# Plan\n mine");
            EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none);
            break;
        }
        EXPECT_FALSE(session().isEditorDirty());
    }
}

} // namespace
