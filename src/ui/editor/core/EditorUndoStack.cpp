/*
 * Keeps undo and redo steps on two stacks: record() adds or merges a step, and takeUndo() and
 * takeRedo() move one across for the caller to apply. m_lastMerge and m_sealed decide whether the
 * next edit may join the last step.
 */
#include "EditorUndoStack.h"

namespace vantle {

namespace {
// One user-perceived character typed or removed: a code unit or a pair.
bool isSingleCharacter(const QString& text) {
    // A line break does not count, so each one becomes a step of its own.
    if (text.size() == 1)
        return text[0] != u'\n';
    return text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
}
} // namespace

void EditorUndoStack::record(qsizetype position, const QString& removed, const QString& inserted,
                             MarkdownStyler::Range selectionBefore, bool mergeable) {
    m_redo.clear();
    // The caret tells the deletions apart: one character removed at 4 is a backspace if the caret
    // was at 5, a forward delete if it was at 4.
    Merge kind = Merge::none;
    if (mergeable && removed.isEmpty() && isSingleCharacter(inserted))
        kind = Merge::typing;
    else if (mergeable && inserted.isEmpty() && isSingleCharacter(removed))
        kind = selectionBefore.location == position + removed.size() ? Merge::deleting : Merge::forwardDeleting;

    if (!m_sealed && kind != Merge::none && kind == m_lastMerge && !m_undo.isEmpty()) {
        Step& last = m_undo.last();
        // After "ab" typed at 3, a character at 5 joins the step; one at 4 starts another.
        if (kind == Merge::typing && last.position + last.inserted.size() == position) {
            last.inserted += inserted;
            return;
        }
        // Backspacing "c" at 2 and then "b" at 1 fits, as 1 + 1 = 2, and leaves one step at 1 that
        // removed "bc". Its selectionBefore stays that of the first deletion.
        if (kind == Merge::deleting && position + removed.size() == last.position) {
            last.position = position;
            last.removed.prepend(removed);
            return;
        }
        if (kind == Merge::forwardDeleting && position == last.position) {
            last.removed += removed;
            return;
        }
    }
    m_undo.append(Step{position, removed, inserted, selectionBefore});
    m_lastMerge = kind;
    m_sealed = kind == Merge::none;
}

std::optional<EditorUndoStack::Step> EditorUndoStack::takeUndo() {
    // Sealed so that typing after an undo cannot merge into the older step now on top.
    m_sealed = true;
    if (m_undo.isEmpty())
        return std::nullopt;
    Step step = m_undo.takeLast();
    m_redo.append(step);
    return step;
}

std::optional<EditorUndoStack::Step> EditorUndoStack::takeRedo() {
    m_sealed = true;
    if (m_redo.isEmpty())
        return std::nullopt;
    Step step = m_redo.takeLast();
    m_undo.append(step);
    return step;
}

void EditorUndoStack::clear() {
    m_undo.clear();
    m_redo.clear();
    m_sealed = true;
    m_lastMerge = Merge::none;
}

} // namespace vantle
