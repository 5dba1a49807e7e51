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
    // Writes the open file's edits; what cannot be written (a conflict, a
    // failing write) is kept beside its file, and the next start says where.
    ~FilesSection() override;

    FilesView* filesView() const { return m_files; }
    MarkdownEditorSession& editorSession() const { return *m_session; }
    // What a share popover of a file of this screen is given: the editor's
    // unsaved text when the file is the open one.
    ShareFileServices shareFileServices(const QString& folderPath, const QString& relativePath) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateFileIndex();
    void followSelection();
    // Puts the keyboard in the editor once the file `m_focusWhenLoaded`
    // names is on show: at the end of a new file's text, or where the body
    // of a file opened for typing starts.
    void focusNewFileWhenLoaded();
    QString m_focusWhenLoaded;
    bool m_caretToBody = false;
    // The window the section is in: closing it only hides it, so the open
    // text is settled then, and told of when it shows again.
    QWidget* m_window = nullptr;

    // In the order they depend on each other: the session uses the
    // scheduler and the environment, so it goes first.
    std::unique_ptr<BoardStoreEditorEnvironment> m_environment;
    std::unique_ptr<TimerScheduler> m_scheduler;
    std::unique_ptr<MarkdownEditorSession> m_session;
    FilesView* m_files = nullptr;
    MarkdownEditorPane* m_pane = nullptr;
};

} // namespace vantle
