// The files section with its editor: what the user types survives the file
// operations that move the open file, and the header follows the edits.
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/MarkdownEditorSession.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FileOperations.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesView.h"
#include "ui/shell/FilesSection.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

class FilesSectionEdits : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + "/Notes";
        QDir().mkpath(vault + "/a");
        QFile file(vault + "/a/plan.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Plan\n");
        file.close();
        BoardStoreServices services;
        services.findClaudeExecutable = [] { return std::nullopt; };
        services.granolaTokenStored = [] { return false; };
        services.makeFolderIndexing = [](std::shared_ptr<DatabaseManager> db) {
            return std::make_unique<FileWatcherIndexing>(std::move(db));
        };
        store = std::make_unique<BoardStore>(true, services);
        QCoro::waitFor(store->loadBoard());
        for (const RegisteredFolder& folder : QList<RegisteredFolder>(store->folderManager().folders()))
            store->folderManager().unregisterFolder(folder.path);
        store->folderManager().registerFolder(vault);
        store->fileWatcher()->indexFolderSync(vault);
        section = std::make_unique<FilesSection>(*store);
        section->resize(1100, 700);
        section->show();
    }

    FilesScreenState& state() { return section->filesView()->state(); }
    MarkdownEditorSession& session() { return section->editorSession(); }
    MarkdownTextEditor* editor() {
        return section->filesView()->detail()->editorWidget()->findChild<MarkdownTextEditor*>();
    }

    // Opens the file and waits until its text is in the editor.
    void open(const QString& relativePath) {
        ASSERT_TRUE(waitUntil([&] { return !state().cachedFileEntries().isEmpty(); }));
        const std::optional<FileEntry> entry = store->db().fetchFile(vault, relativePath);
        ASSERT_TRUE(entry);
        state().selectFile(*entry);
        ASSERT_TRUE(waitUntil([&] {
            return session().isEditable() && !session().isApplyingEditorContent() && editor() &&
                   !editor()->isReadOnly() && editor()->currentText() == session().content() &&
                   session().content().startsWith("# Plan");
        })) << editor()->currentText().toStdString() << " / " << session().content().toStdString();
        editor()->setFocus();
        QTextCursor cursor = editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor()->setTextCursor(cursor);
    }

    QTemporaryDir dir;
    QString vault;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<FilesSection> section;
};

TEST_F(FilesSectionEdits, TypingThenRenamingTheFolderKeepsEveryCharacter) {
    open("a/plan.md");
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "typed");
    ASSERT_TRUE(session().isEditorDirty());
    FileHeaderBar* header = section->filesView()->detail()->headerBar();
    EXPECT_TRUE(header->dirtyDot()->isVisible());
    EXPECT_EQ(header->status()->text(), "Saving\u2026");

    section->filesView()->operations().renameFolder(vault + "/a", "b");
    EXPECT_EQ(readText(vault + "/b/plan.md"), "# Plan\ntyped");
    EXPECT_FALSE(QFileInfo::exists(vault + "/a"));
    EXPECT_FALSE(session().isEditorDirty());
    EXPECT_FALSE(header->dirtyDot()->isVisible());
    EXPECT_FALSE(header->status()->isVisible());

    // Typing on goes to the file's new place, never back to the old one.
    QTest::keyClicks(editor(), " more");
    test::spin(MarkdownEditorSession::autosaveDelayMs + 400);
    EXPECT_EQ(readText(vault + "/b/plan.md"), "# Plan\ntyped more");
    EXPECT_FALSE(QFileInfo::exists(vault + "/a"));
    EXPECT_EQ(store->toast()->message, "Renamed to b");
}

TEST_F(FilesSectionEdits, TypingThenRenamingOrTrashingTheFileKeepsTheText) {
    open("a/plan.md");
    QTest::keyClicks(editor(), "one");
    const FileEntry entry = *state().openFile();
    section->filesView()->operations().renameFile(entry, "renamed");
    EXPECT_EQ(readText(vault + "/a/renamed.md"), "# Plan\none");
    EXPECT_EQ(state().selectedFileId(), entry.id); // still open

    QTest::keyClicks(editor(), " two");
    const FileEntry renamed = *state().openFile();
    EXPECT_EQ(renamed.relativePath, "a/renamed.md");
    section->filesView()->operations().trashFile(renamed);
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/renamed.md";
    EXPECT_EQ(readText(trashed), "# Plan\none two");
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
    ASSERT_TRUE(waitUntil([&] { return state().cachedFile(store->db().fetchFile(vault, "a/other.md")->id).has_value(); }));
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
