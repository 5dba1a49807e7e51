#pragma once

#include "ui/editor/ShareFileState.h"

#include <QWidget>

#include <memory>

namespace vantle {

class BoardStore;
class BoardStoreEditorEnvironment;
class FilesView;
class MarkdownEditorPane;
class MarkdownEditorSession;
class TimerScheduler;

// The files section of the main window: the files screen with the markdown
// editor in its detail column. The editor follows the screen's file index
// and selection.
class FilesSection : public QWidget {
    Q_OBJECT
public:
    explicit FilesSection(BoardStore& store, QWidget* parent = nullptr);
    ~FilesSection() override;

    FilesView* filesView() const { return m_files; }
    MarkdownEditorSession& editorSession() const { return *m_session; }
    // What a share popover of a file of this screen is given: the editor's
    // unsaved text when the file is the open one.
    ShareFileServices shareFileServices(const QString& folderPath, const QString& relativePath) const;

private:
    void updateFileIndex();
    void followSelection();

    std::unique_ptr<BoardStoreEditorEnvironment> m_environment;
    TimerScheduler* m_scheduler = nullptr;
    MarkdownEditorSession* m_session = nullptr;
    FilesView* m_files = nullptr;
    MarkdownEditorPane* m_pane = nullptr;
};

} // namespace vantle
