// The files section with its editor: what the user types survives the file
// operations that move the open file, and the header follows the edits.
#include "FilesSectionFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {

TEST_F(FilesSectionEdits, TypingThenRenamingTheFolderKeepsEveryCharacter) {
    open("a/plan.md");
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "typed");
    ASSERT_TRUE(session().isEditorDirty());
    FileHeaderBar* header = section->filesView()->detail()->headerBar();
    EXPECT_TRUE(header->dirtyDot()->isVisible());
    EXPECT_EQ(header->status()->text(), "Saving\u2026");

    section->filesView()->operations().renameFolder(vault + "/a", "b");
    // Renamed once the typed words are written.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(vault + "/b"); }));
    EXPECT_EQ(test::fileText(vault + "/b/plan.md"), "# Plan\ntyped");
    EXPECT_FALSE(QFileInfo::exists(vault + "/a"));
    EXPECT_FALSE(session().isEditorDirty());
    // The dot and "Saving…" fade out, then leave the row.
    EXPECT_EQ(header->dirtyDotOpacity().target(), 0.0);
    EXPECT_EQ(header->statusOpacity().target(), 0.0);
    EXPECT_TRUE(
        waitUntil([&] { return !header->dirtyDot()->isVisible() && !header->status()->isVisible(); }));

    // Typing on goes to the file's new place, never back to the old one.
    QTest::keyClicks(editor(), " more");
    test::spin(MarkdownEditorSession::autosaveDelayMs + 400);
    EXPECT_EQ(test::fileText(vault + "/b/plan.md"), "# Plan\ntyped more");
    EXPECT_FALSE(QFileInfo::exists(vault + "/a"));
    EXPECT_EQ(store->toast()->message, "Renamed to b");
}

// A new file takes the keys at once, at the end of its text, even when the
// focus was on a button (Space would press it): from the files screen's own
// "New file" and from the menu's New File while another file is open.
TEST_F(FilesSectionEdits, ANewFileTakesTheKeysAtTheEndOfItsText) {
    const struct {
        const char* name;
        bool anotherFileOpen;
        std::function<void(FilesSectionEdits&)> create;
    } ways[] = {
        {"the screen's New file", false,
         [](FilesSectionEdits& t) {
             QCoro::waitFor(t.section->filesView()->operations().createUntitledFile(t.vault));
         }},
        {"the menu's New File", true, [](FilesSectionEdits& t) { t.store->createFile(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
        if (way.anotherFileOpen) {
            ASSERT_NO_FATAL_FAILURE(open("a/plan.md"));
        }
        bool pressed = false;
        QPushButton* button = focusedButton(&pressed);

        way.create(*this);
        // "Untitled", then "Untitled 2": each way makes a file of its own.
        const QRegularExpression made(QStringLiteral("^# (Untitled(?: \\d)?)\n\n$"));
        ASSERT_TRUE(waitUntil([&] {
            return editor() && editor()->hasFocus() && made.match(editor()->currentText()).hasMatch();
        })) << (editor() ? editor()->currentText().toStdString() : "no editor");
        const QString title = made.match(editor()->currentText()).captured(1);
        const QString path = vault + "/" + title + ".md";
        QTest::keyClicks(QApplication::focusWidget(), "first words");
        EXPECT_FALSE(pressed);
        EXPECT_TRUE(waitUntil([&] { return test::fileText(path) == "# " + title + "\n\nfirst words"; },
                              MarkdownEditorSession::autosaveDelayMs + 3000))
            << test::fileText(path).toStdString();
        delete button;
    }
}

TEST_F(FilesSectionEdits, TypingThenRenamingOrTrashingTheFileKeepsTheText) {
    open("a/plan.md");
    QTest::keyClicks(editor(), "one");
    const FileEntry entry = *state().openFile();
    section->filesView()->operations().renameFile(entry, "renamed");
    ASSERT_TRUE(waitUntil([&] { return state().openFile()->relativePath == "a/renamed.md"; }));
    EXPECT_EQ(test::fileText(vault + "/a/renamed.md"), "# Plan\none");
    EXPECT_EQ(state().selectedFileId(), entry.id); // still open

    QTest::keyClicks(editor(), " two");
    const FileEntry renamed = *state().openFile();
    EXPECT_EQ(renamed.relativePath, "a/renamed.md");
    section->filesView()->operations().trashFile(renamed);
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/renamed.md";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(trashed); }));
    EXPECT_EQ(test::fileText(trashed), "# Plan\none two");
    EXPECT_FALSE(state().selectedFileId().has_value());
    test::spin(MarkdownEditorSession::autosaveDelayMs + 400);
    EXPECT_FALSE(QFileInfo::exists(vault + "/a/renamed.md")); // nothing written back
}

} // namespace

TEST_F(FilesSectionEdits, LoadingFollowsTheEditorsOwnReadOfTheFile) {
    QFile other(vault + "/a/other.md");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("# Other\n");
    other.close();
    store->fileWatcher()->indexFolderSync(vault);
    open("a/plan.md");
    const FileEntry plan = *state().openFile();
    ASSERT_TRUE(waitUntil(
        [&] { return state().cachedFile(store->db().fetchFile(vault, "a/other.md")->id).has_value(); }));
    // The editor read the file; the screen read nothing of its own.
    EXPECT_TRUE(state().openFileText().isEmpty());

    const FileEntry second = *store->db().fetchFile(vault, "a/other.md");
    state().selectFile(second);
    EXPECT_EQ(state().loadingFileId(), session().loadingFileId());
    ASSERT_TRUE(waitUntil([&] { return session().isEditable() && session().content() == "# Other\n"; }));
    EXPECT_EQ(state().loadingFileId(), std::nullopt);

    // A text the editor holds already shows at once, without "Loading…".
    state().selectFile(plan);
    EXPECT_EQ(state().loadingFileId(), std::nullopt);
    EXPECT_FALSE(state().showLoadingIndicator());
    EXPECT_TRUE(session().content().startsWith("# Plan"));
    EXPECT_TRUE(state().openFileText().isEmpty());
}

// A note that could not be read as text is read again when its row is
// chosen again, and opens as text once it is one.
TEST_F(FilesSectionEdits, ChoosingAnUnreadableNoteAgainReadsItAgain) {
    const QString path = vault + "/a/plan.md";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# Caf\xE9\n");
    }
    ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
    const FileEntry plan = *store->db().fetchFile(vault, "a/plan.md");
    state().selectFile(plan);
    ASSERT_TRUE(waitUntil([&] { return session().notice() == MarkdownEditorSession::Notice::readOnly; }));
    EXPECT_FALSE(session().isEditable());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# Caf\xC3\xA9\n");
    }
    state().selectFile(plan);
    ASSERT_TRUE(waitUntil([&] { return session().isEditable(); }));
    EXPECT_EQ(session().notice(), MarkdownEditorSession::Notice::none);
    EXPECT_EQ(session().content(), QString::fromUtf8("# Caf\xC3\xA9\n"));
    ASSERT_TRUE(waitUntil([&] { return editor()->currentText() == session().content() && !editor()->isReadOnly(); }));
}

// The files screen shown for the first time reopens the note open last
// time, once its file data is read: from the start it shows that note
// loading, so a click and keys meant for it land in its editor and reach
// the note once its text is in.
TEST_F(FilesSectionEdits, KeysTypedBeforeTheLastNoteReopensReachIt) {
    ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
    const FileEntry plan = *store->db().fetchFile(vault, "a/plan.md");
    section.reset();
    Defaults::standard().setString(FilesScreenState::selectedFileIdKey, plan.id);
    section = std::make_unique<FilesSection>(*store);
    section->resize(1100, 700);
    section->show();
    // Nothing of the file data has come yet.
    ASSERT_TRUE(state().awaitsOpenFile());
    ASSERT_TRUE(section->filesView()->detail()->showsOpenFile());
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_TRUE(editor()->isLoading());
    // The click lands where it points once the text is in: below its last
    // line, at its end.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, editor()->viewport()->rect().center());
    QTest::keyClicks(editor(), "early ");
    ASSERT_TRUE(waitUntil([&] { return session().isEditable() && !editor()->isLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return session().content() == "# Plan\nearly "; }))
        << session().content().toStdString();
    EXPECT_EQ(editor()->currentText(), session().content());
    session().saveNow();
    ASSERT_TRUE(written());
    EXPECT_EQ(test::fileText(vault + "/a/plan.md"), "# Plan\nearly ");

    // A note gone since: once the file data is in, the pane is empty, and
    // nothing waits for the note.
    section.reset();
    Defaults::standard().setString(FilesScreenState::selectedFileIdKey, "gone");
    section = std::make_unique<FilesSection>(*store);
    section->show();
    ASSERT_TRUE(editor()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !state().awaitsOpenFile(); }));
    EXPECT_FALSE(section->filesView()->detail()->showsOpenFile());
    EXPECT_EQ(session().expectedFileId(), std::nullopt);
    EXPECT_FALSE(editor()->isLoading());
}
