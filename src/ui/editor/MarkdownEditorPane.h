#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

class QLabel;
class QShortcut;

namespace vantle {

class EditorFindBar;
class FloatingMarkdownToolbar;
class MarkdownEditorSession;
class MarkdownTextEditor;
class StyledButton;

// The open file's editor as a files screen's detail pane shows it: the
// live-styled text view bound to an editor session, the formatting toolbar
// over a selection, the editor's keyboard commands, and a notice above the
// text when the file is read-only or was changed by another program, or
// when it is too long to be styled.
class MarkdownEditorPane : public QWidget {
    Q_OBJECT
public:
    // The commands' keys, in order: save, bold, italic, link, inline code,
    // bullet list, numbered list, task, quote, code block, headings 1 to 3.
    static const QList<QList<QKeySequence>>& commandKeys();

    explicit MarkdownEditorPane(MarkdownEditorSession& session, QWidget* parent = nullptr);

    MarkdownEditorSession& session() const { return m_session; }
    MarkdownTextEditor* editor() const { return m_editor; }
    FloatingMarkdownToolbar* toolbar() const { return m_toolbar; }
    EditorFindBar* findBar() const { return m_findBar; }
    QLabel* noticeLabel() const { return m_noticeLabel; }
    // What the notice says when a note is too long to be styled.
    static QString unstyledNoticeText();
    const QList<QShortcut*>& shortcuts() const { return m_shortcuts; }

    // Shows, moves or hides the toolbar for the current selection.
    void positionToolbar();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void syncNotice();
    bool isShownUnstyled() const;

    MarkdownEditorSession& m_session;
    MarkdownTextEditor* m_editor = nullptr;
    FloatingMarkdownToolbar* m_toolbar = nullptr;
    EditorFindBar* m_findBar = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeLabel = nullptr;
    StyledButton* m_keepButton = nullptr;
    StyledButton* m_reloadButton = nullptr;
    StyledButton* m_restoreButton = nullptr;
    QList<QShortcut*> m_shortcuts;
    bool m_unstyledNoticeShown = false;
};

} // namespace vantle
