#pragma once

#include "ui/components/ColorScheme.h"
#include "ui/editor/core/EditorUndoStack.h"
#include "ui/editor/core/MarkdownStyler.h"

#include <QKeySequence>
#include <QList>
#include <QTextEdit>

#include <optional>

namespace vantle {

class MarkdownHighlighter;

// The live-styled markdown text view. Its owner hands it text by revision:
// the view replaces what it shows only when the revision is new and the text
// differs, so redraws never disturb the caret or the undo history. Typing
// flows back through textEdited. It keeps its own undo history per document,
// continues lists on Return and centres a 720-point text column.
class MarkdownTextEditor : public QTextEdit {
    Q_OBJECT
public:
    using Range = MarkdownStyler::Range;

    // What the owner wants shown.
    struct Input {
        QString text;
        QString documentId;
        quint64 revision = 0;
        bool isEditable = true;
        Range selection;
        // The new revision came from a command the user can undo.
        bool undoableRevision = false;
        ColorScheme scheme = ColorScheme::dark;
    };

    explicit MarkdownTextEditor(QWidget* parent = nullptr);
    ~MarkdownTextEditor() override;

    void apply(const Input& given);

    // The text as shown, line breaks as line feeds.
    const QString& currentText() const { return m_text; }
    Range selectedRange() const;
    quint64 appliedRevision() const { return m_appliedRevision; }
    QString appliedDocumentId() const { return m_appliedDocumentId; }
    MarkdownHighlighter* highlighter() const { return m_highlighter; }

    void undo();
    void redo();
    bool canUndo() const { return m_undo.canUndo(); }
    bool canRedo() const { return m_undo.canRedo(); }

    // Keys that belong to commands around the editor: the text field's own
    // bindings of them (Ctrl+K, Ctrl+E, …) must not take them.
    void setCommandKeys(const QList<QKeySequence>& keys) { m_commandKeys = keys; }

    // Return at the caret, as the list continuation decides; whether it was
    // handled (false leaves an ordinary line break to the caller).
    bool continueListOnReturn();

    // The selection's rectangle in viewport coordinates; empty for a caret.
    QRectF selectionRect() const;

signals:
    // Ctrl+F (0), the next match (1) or the previous one (-1) was asked for.
    void findRequested(int direction);
    // The user changed the text (typing, pasting, undo, list continuation).
    void textEdited(const QString& text);
    void selectionEdited(MarkdownStyler::Range range);
    // The selection or the visible area moved.
    void selectionGeometryChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    enum class Change : quint8 { user, programmatic, undoable, history };

    void onContentsChange(int position, int removed, int added);
    void onCursorMoved();
    void applyInset();
    void replaceText(const QString& text, Change change);
    void replaceRange(qsizetype position, qsizetype length, const QString& text, Change change);
    void select(Range range);
    bool isCommandKey(const QKeyEvent* event) const;
    void resync();

    MarkdownHighlighter* m_highlighter = nullptr;
    QString m_text;
    EditorUndoStack m_undo;
    Change m_change = Change::user;
    Range m_lastSelection;
    // The selection when the key or paste that is changing the text began.
    std::optional<Range> m_editSelection;
    quint64 m_appliedRevision = 0;
    QString m_appliedDocumentId;
    bool m_hasScheme = false;
    ColorScheme m_scheme = ColorScheme::dark;
    QList<QKeySequence> m_commandKeys;
};

} // namespace vantle
