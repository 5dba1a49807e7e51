#pragma once

#include "MarkdownStyler.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The undo history of one open document, kept by the editor itself so that
// restyling never enters it and opening another document empties it. Steps
// are text replacements; consecutive typing or deleting merges into one.
class EditorUndoStack {
public:
    struct Step {
        qsizetype position = 0;
        QString removed;
        QString inserted;
        MarkdownStyler::Range selectionBefore;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // A replacement at `position` of `removed` by `inserted`. Typing (one
    // character) and deleting (one character) merge with the step before
    // while they follow on from it, unless `mergeable` is false. Empties the
    // redo history.
    void record(qsizetype position, const QString& removed, const QString& inserted,
                MarkdownStyler::Range selectionBefore, bool mergeable);
    // The next record starts a new step (the caret moved, a command ran).
    void seal() { m_sealed = true; }

    // The step to revert, moved to the redo history.
    std::optional<Step> takeUndo();
    // The step to apply again, moved back to the undo history.
    std::optional<Step> takeRedo();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    void clear();

private:
    enum class Merge : quint8 { none, typing, deleting, forwardDeleting };

    QList<Step> m_undo;
    QList<Step> m_redo;
    Merge m_lastMerge = Merge::none;
    bool m_sealed = true;
};

} // namespace vantle
