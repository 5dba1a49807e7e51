#pragma once

#include <QKeySequence>
#include <QString>

class QWidget;

namespace vantle {

// The Edit menu's standard items. Each acts on the text that has the
// keyboard focus by the key that text already answers to, so a one-line
// field, the inspector's fields and the editor (with its own undo history)
// each do what their own key does. Find in File opens the find panel of
// the markdown editor that has the focus.
class FocusedTextCommands {
public:
    enum class Command { undo, redo, cut, copy, paste, selectAll, find };

    static QKeySequence key(Command command);
    // Whether the command can act on `focus` now.
    static bool canRun(Command command, const QWidget* focus);
    // Presses the command's key on `focus` when it can act there.
    static bool run(Command command, QWidget* focus);
};

} // namespace vantle
