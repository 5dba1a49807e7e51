#include "MarkdownTextEditor.h"

#include "ui/editor/core/EditorUndoStack.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <optional>

// The editor's keys, clicks and pastes, and the input held while its text
// is on its way.

namespace vantle {

namespace {

bool isLineBreak(QChar c) { return c == u'\n' || c.unicode() == 0x2028 || c.unicode() == 0x0085; }

} // namespace

// ---- Input made while the text is on its way ----

bool MarkdownTextEditor::holdsInput() const {
    return isLoading() || !m_heldInput.empty();
}

void MarkdownTextEditor::holdInput(const QInputEvent* event) {
    m_heldInput.push_back(std::unique_ptr<QInputEvent>(static_cast<QInputEvent*>(event->clone())));
    // Held behind input not yet given back: it goes in its turn.
    if (!isLoading())
        QMetaObject::invokeMethod(this, &MarkdownTextEditor::replayHeldInput, Qt::QueuedConnection);
}

void MarkdownTextEditor::replayHeldInput() {
    if (isLoading() || m_heldInput.empty())
        return; // again once the text is in
    std::vector<std::unique_ptr<QInputEvent>> held = std::move(m_heldInput);
    m_heldInput.clear();
    // In the order it came: a click or Ctrl+End places the caret for the
    // letters after it. A read-only text takes the moves and not the letters;
    // the owner's notice says why.
    for (const std::unique_ptr<QInputEvent>& event : held) {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyPressEvent(static_cast<QKeyEvent*>(event.get()));
            break;
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event.get()));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event.get()));
            break;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event.get()));
            break;
        default:
            break;
        }
    }
}

// ---- Keys ----

bool MarkdownTextEditor::isCommandKey(const QKeyEvent* event) const {
    const QKeySequence pressed(event->keyCombination());
    for (const QKeySequence& key : m_commandKeys) {
        if (key.matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

static bool isUndoKey(const QKeyEvent* event, bool* redo) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() != Qt::Key_Z)
        return false;
    if (mods == Qt::ControlModifier) {
        *redo = false;
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        *redo = true;
        return true;
    }
    return false;
}

static bool isFindKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(mods, Qt::Key(event->key()))) == MarkdownTextEditor::findKey();
}

bool MarkdownTextEditor::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool redo = false;
        if (isUndoKey(key, &redo) || isFindKey(key) || key->matches(QKeySequence::FindNext) ||
            key->matches(QKeySequence::FindPrevious)) {
            key->accept(); // ours, before any menu or window shortcut
            return true;
        }
        if (isCommandKey(key)) {
            key->ignore(); // let the command's shortcut have it
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

namespace {
// Keeps the selection a text-changing event started from, for its undo step.
class EditScope {
public:
    EditScope(std::optional<MarkdownStyler::Range>& slot, MarkdownStyler::Range range) : m_slot(slot) {
        if (!m_slot)
            m_slot = range;
        else
            m_nested = true;
    }
    ~EditScope() {
        if (!m_nested)
            m_slot.reset();
    }

private:
    std::optional<MarkdownStyler::Range>& m_slot;
    bool m_nested = false;
};
} // namespace

void MarkdownTextEditor::mousePressEvent(QMouseEvent* event) {
    if (holdsInput())
        return holdInput(event);
    m_undo.seal(); // typing elsewhere starts a new undo step
    QPlainTextEdit::mousePressEvent(event);
}

void MarkdownTextEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (holdsInput())
        return holdInput(event);
    QPlainTextEdit::mouseReleaseEvent(event);
}

void MarkdownTextEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (holdsInput())
        return holdInput(event);
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void MarkdownTextEditor::mouseMoveEvent(QMouseEvent* event) {
    if (holdsInput())
        return; // a drag over a text not shown yet selects nothing
    QPlainTextEdit::mouseMoveEvent(event);
}

void MarkdownTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    EditScope scope(m_editSelection, selectedRange());
    QPlainTextEdit::inputMethodEvent(event);
}

void MarkdownTextEditor::keyPressEvent(QKeyEvent* event) {
    EditScope scope(m_editSelection, selectedRange());
    const bool changesText =
        !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // Shift for a capital is part of the typing, not a move.
    const bool modifierOnly = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control ||
                              event->key() == Qt::Key_Alt || event->key() == Qt::Key_Meta ||
                              event->key() == Qt::Key_AltGr || event->key() == Qt::Key_CapsLock;
    if (isFindKey(event) || event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious)) {
        emit findRequested(isFindKey(event) ? 0 : event->matches(QKeySequence::FindNext) ? 1 : -1);
        event->accept();
        return;
    }
    const bool movesFocus = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                            (event->modifiers() & Qt::ControlModifier);
    if (holdsInput() && !movesFocus && !modifierOnly) {
        // Typed before the text is in, moves of the caret too: kept, and
        // typed into it then.
        holdInput(event);
        event->accept();
        return;
    }
    if (!changesText && !modifierOnly)
        m_undo.seal(); // a move of the caret ends the typing step
    bool redo = false;
    if (isUndoKey(event, &redo)) {
        if (!isReadOnly())
            redo ? this->redo() : undo();
        event->accept();
        return;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (isReturn && mods == Qt::NoModifier && !isReadOnly()) {
        if (!continueListOnReturn()) {
            // A plain line feed: the text view would put a line separator
            // (U+2028) into the file for Shift+Return.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        }
        event->accept();
        return;
    }
    if ((event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine)) &&
        moveToVisualLineEnd(event->matches(QKeySequence::SelectEndOfLine))) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier))
        return void(QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                                !(event->modifiers() & Qt::ShiftModifier)));
    QPlainTextEdit::keyPressEvent(event);
}

bool MarkdownTextEditor::moveToVisualLineEnd(bool select) {
    // The text view puts the caret after a wrapped line's last character,
    // which is where the next line starts: where the line breaks inside a
    // word, the caret shows on the next line, and End from there goes on
    // to the line after. The caret goes before the last character instead,
    // as it does where a line breaks at a space.
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() < 2)
        return false;
    const QTextLine line = layout->lineForTextPosition(cursor.position() - block.position());
    if (!line.isValid() || line.lineNumber() == layout->lineCount() - 1 || line.textLength() == 0)
        return false;
    const int end = layout->previousCursorPosition(line.textStart() + line.textLength());
    cursor.setPosition(block.position() + end, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

bool MarkdownTextEditor::continueListOnReturn() {
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const qsizetype caret = cursor.position();
    qsizetype start = caret;
    while (start > 0 && !isLineBreak(m_text[start - 1]))
        --start;
    qsizetype end = caret;
    while (end < m_text.size() && !isLineBreak(m_text[end]))
        ++end;
    const QString line = m_text.mid(start, end - start);
    const MarkdownStyler::ListContinuation continuation = MarkdownStyler::listContinuation(line);
    switch (continuation.kind) {
    case MarkdownStyler::ListContinuation::Kind::none:
        return false;
    case MarkdownStyler::ListContinuation::Kind::endList: {
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        cursor.insertText(QString());
        setTextCursor(cursor);
        return true;
    }
    case MarkdownStyler::ListContinuation::Kind::prefix:
        cursor.insertText(u'\n' + continuation.prefix);
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }
    return false;
}

void MarkdownTextEditor::insertFromMimeData(const QMimeData* source) {
    // Plain text only, with its line breaks as line feeds.
    EditScope scope(m_editSelection, selectedRange());
    if (source && source->hasText()) {
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        textCursor().insertText(text);
        ensureCursorVisible();
    }
}

} // namespace vantle
