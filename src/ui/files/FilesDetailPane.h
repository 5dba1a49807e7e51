#pragma once

#include "model/FileEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace vantle {

class EmptyStateGlyph;
class FileHeaderBar;
class FilesScreenState;
class InteractiveButton;

// The detail column of the files screen: the open file (its title, the
// loading indicator and the editor's place) or, with no file open, the
// empty states: the no-files card while nothing is indexed, else the
// select-a-file prompt with its new-file control and the jumping glyph.
class FilesDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit FilesDetailPane(FilesScreenState& state, QWidget* parent = nullptr);

    // Puts the editor in the file's place; the pane owns it from then on.
    // Until then a read-only view of the file's text stands there.
    void setEditorWidget(QWidget* editor);
    QWidget* editorWidget() const { return m_editor; }

    // An open file that has left the index but still holds unsaved edits;
    // it stays on show while it is the selected one.
    void setRemovedOpenFile(const std::optional<FileEntry>& entry);

    std::function<void()> onAddFolder;
    std::function<void(const QString& directory)> onCreateFile;

    // What shows, for tests and the shell.
    bool showsOpenFile() const;
    bool showsNoFilesCard() const;
    EmptyStateGlyph* promptGlyph() const { return m_promptGlyph; }
    InteractiveButton* newFileControl() const { return m_newFileControl; }
    InteractiveButton* backToBoardButton() const { return m_backToBoard; }
    QLabel* fileTitle() const;
    FileHeaderBar* headerBar() const { return m_header; }

signals:
    // The open file closed (gone from disk) while its text had the keys.
    void openFileKeysLost();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeNoFilesCard();
    QWidget* makePrompt();
    QWidget* makeFilePage();
    void rebuildNewFileControl();
    void updateFace();
    void updateFile();

    FilesScreenState& m_state;
    std::optional<FileEntry> m_removedOpenFile;
    QStackedWidget* m_stack = nullptr;
    QStackedWidget* m_faces = nullptr;
    QVBoxLayout* m_promptLayout = nullptr;
    EmptyStateGlyph* m_promptGlyph = nullptr;
    InteractiveButton* m_newFileControl = nullptr;
    InteractiveButton* m_backToBoard = nullptr;
    FileHeaderBar* m_header = nullptr;
    QVBoxLayout* m_fileLayout = nullptr;
    QWidget* m_editor = nullptr;
    QPlainTextEdit* m_preview = nullptr;
};

} // namespace vantle
