/*
 * Ties each edit command to one key chord and carries it out by sending that chord to the focused
 * widget as a synthetic key press and release. The chord sent and the shortcut the Edit menu shows
 * both come from key, and run asks canRun before it sends anything.
 */
#include "FocusedTextCommands.h"

#include "ui/components/TextEditingKeys.h"
#include "ui/editor/MarkdownTextEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vantle {

QKeySequence FocusedTextCommands::key(Command command) {
    switch (command) {
    case Command::undo: return QKeySequence(Qt::CTRL | Qt::Key_Z);
    case Command::redo: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    case Command::cut: return QKeySequence(Qt::CTRL | Qt::Key_X);
    case Command::copy: return QKeySequence(Qt::CTRL | Qt::Key_C);
    case Command::paste: return QKeySequence(Qt::CTRL | Qt::Key_V);
    case Command::selectAll: return QKeySequence(Qt::CTRL | Qt::Key_A);
    case Command::find: return MarkdownTextEditor::findKey();
    }
    return {};
}

// A null or disabled focus refuses every command. Copy and Select All need only text, the changing
// commands need editable text, and Find needs the markdown editor itself.
bool FocusedTextCommands::canRun(Command command, const QWidget* focus) {
    if (!focus || !focus->isEnabled())
        return false;
    switch (command) {
    case Command::copy:
    case Command::selectAll: return TextEditingKeys::isText(focus);
    case Command::undo:
    case Command::redo:
    case Command::cut:
    case Command::paste: return TextEditingKeys::isEditableText(focus);
    case Command::find: return qobject_cast<const MarkdownTextEditor*>(focus) != nullptr;
    }
    return false;
}

bool FocusedTextCommands::run(Command command, QWidget* focus) {
    if (!canRun(command, focus))
        return false;
    // Each command has exactly one chord, so index 0 is the whole key. The empty sequence key can
    // return never gets here, because canRun refuses a value outside the enum.
    const QKeyCombination combination = key(command)[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(focus, &release);
    return true;
}

} // namespace vantle
