#pragma once

#include "ui/components/ColorScheme.h"
#include "ui/editor/EditorDocumentBuilder.h"
#include "ui/editor/core/EditorUndoStack.h"
#include "ui/editor/core/MarkdownStyler.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>

#include <memory>
#include <optional>
#include <vector>

namespace vantle {

class EditorDocumentBuilder;
class EditorTextFiller;
class MarkdownBlockLayout;
class MarkdownHighlighter;

// The live-styled markdown text view. Its owner hands it text by revision:
// the view replaces what it shows only when the revision is new and the text
// differs, so redraws never disturb the caret or the undo history. Typing
// flows back through textEdited. It keeps its own undo history per document,
// continues lists on Return and centres a 720-point text column.
//
// Paragraphs are laid out as they are shown (MarkdownBlockLayout), so a key
// costs as much in a long note as in a short one.
//
// A long text is built into a new document away from the GUI thread, or,
// when it is too long to be styled, put into a new one in slices. Until
// the owner's text is in, the view shows nothing and takes no edits; the
// keys and clicks made meanwhile are kept and applied, in order, once it is
// in.
class MarkdownTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    using Range = MarkdownStyler::Range;

    // What the owner wants shown.
    struct Input {
        QString text;
        QString documentId;
        quint64 revision = 0;
        bool isEditable = true;
        // The owner is still reading the text.
        bool isLoading = false;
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
    MarkdownBlockLayout* blockLayout() const;
    // The owner's text is not in yet: being read, or being built.
    bool isLoading() const;
    // Texts whose changed stretch is at least this long are built away
    // from the GUI thread, or put in by slices when too long to style.
    static constexpr qsizetype backgroundBuildLength = 32'768;

    // Opens the find panel over the text. Ctrl+F is the files' search
    // from every widget of the window, this one included.
    static QKeySequence findKey() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F); }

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
    // The box of the character at `position` as drawn, in viewport
    // coordinates; empty past the text or in a hidden paragraph.
    QRectF characterRect(int position) const;
    // The character drawn at `point` (viewport coordinates); -1 where none is.
    int characterAt(const QPointF& point) const;

signals:
    // The find panel (0), the next match (1) or the previous one (-1) was
    // asked for.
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
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    enum class Change : quint8 { user, programmatic, undoable, history };

    void onContentsChange(int position, int removed, int added);
    void onCursorMoved();
    // Where two texts differ: the common start, and the lengths between the
    // common start and end in each.
    struct Stretch {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
    };
    static Stretch differingStretch(const QString& from, const QString& to);
    void replaceText(const QString& text, Change change);
    void replaceRange(qsizetype position, qsizetype length, const QString& text, Change change);
    void select(Range range);
    bool isCommandKey(const QKeyEvent* event) const;
    void resync();
    EditorDocumentBuilder::Setup documentSetup() const;
    void adoptDocument(QTextDocument* document);
    void takeBuiltDocument(QTextDocument* document);
    void startFilling(const QString& text);
    void takeFilledText();
    // Forgets a text only partly put in, with the document holding it.
    void dropPartialText();
    void updateInteraction();
    // Input is held while the text is on its way, and after it until what
    // was held has gone in.
    bool holdsInput() const;
    void holdInput(const QInputEvent* event);
    void replayHeldInput();
    // End (or Shift+End) to the end of the caret's visual line; false where
    // the text view's own move is right.
    bool moveToVisualLineEnd(bool select);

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

    EditorDocumentBuilder* m_builder = nullptr;
    EditorTextFiller* m_filler = nullptr;
    // The document holds part of m_buildingText, and not m_text.
    bool m_partialText = false;
    // The text being built, while a build runs.
    QString m_buildingText;
    bool m_ownerLoading = false;
    bool m_ownerEditable = true;
    Range m_wantedSelection;
    // Keys and clicks made while the text was on its way, in order.
    std::vector<std::unique_ptr<QInputEvent>> m_heldInput;
    // What the view paints is blank: a text is loading.
    bool m_shownBlank = false;
};

} // namespace vantle
