#pragma once

// The files section with its editor over a real store, its folder watched
// and an agent's way in, for the tests of what the user types.
#include "store/StoreServices.h"
#include "support/ProgramMcp.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "support/WithoutPermissionOverride.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "model/Tag.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"
#include "ui/components/TypingHold.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/KeptEditsNotice.h"
#include "ui/editor/core/MarkdownEditorSession.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FileOperations.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FileTreeOutlineView.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/FilesView.h"
#include "ui/files/SidebarMotion.h"
#include "ui/shell/FilesSection.h"
#include "vault/FolderManager.h"

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>


namespace vantle::test {

class FilesSectionEdits : public ::testing::Test {
public:
    static constexpr const char* agentToken = "agent-token";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + "/Notes";
        QDir().mkpath(vault + "/a");
        QFile file(vault + "/a/plan.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Plan\n");
        file.close();
        BoardStoreServices services = test::servicesWithWatcher();
        // An agent's way in, started by the tests that call its tools.
        services.makeMCPServer = [](DatabaseManager& db, FolderManager& folders) {
            return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), 0, agentToken);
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
        })) << editor()->currentText().toStdString()
            << " / " << session().content().toStdString();
        editor()->setFocus();
        QTextCursor cursor = editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor()->setTextCursor(cursor);
    }

    // Every write of the note queued so far has landed (saves are written
    // off the GUI thread).
    bool written() {
        return waitUntil([&] { return !session().isWriting(); }, 30'000);
    }

    // A button of the window with the focus, as a control the keys would
    // press; `pressed` is set when they do.
    QPushButton* focusedButton(bool* pressed) {
        QApplication::setActiveWindow(section.get());
        auto* button = new QPushButton(QStringLiteral("Elsewhere"), section.get());
        QObject::connect(button, &QPushButton::clicked, [pressed] { *pressed = true; });
        button->show();
        button->setFocus();
        EXPECT_TRUE(waitUntil([&] { return button->hasFocus(); }));
        return button;
    }

    QTemporaryDir dir;
    QString vault;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<FilesSection> section;
};

} // namespace vantle::test
