#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace vantle {

// While a text has the keyboard focus, the keys that edit it in place
// (Ctrl+Backspace and Ctrl+Delete: a word back or forward; undo, redo, cut,
// copy, paste, select all) belong to the text, as in every Linux text
// field: no command or window shortcut takes them first. The commands that share those keys (delete a card, Move to
// Trash) get them only while no text has the focus.
// A text the menu bar takes the keys from (Alt or F10) keeps its selection
// for the Edit items, as it does for a menu opened by a click.
class TextEditingKeys : public QObject {
    Q_OBJECT
public:
    // Puts the rule on the whole application, once.
    static void install();

    // A line field, a text view or a spin box.
    static bool isText(const QWidget* widget);
    static bool isEditableText(const QWidget* widget);
    static bool isWordDeleteKey(const QKeyEvent* event);
    // Undo, redo, cut, copy, paste, select all; only the two that leave
    // the text as it is when it cannot be edited.
    static bool isStandardEditKey(const QKeyEvent* event, bool editable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TextEditingKeys(QObject* parent) : QObject(parent) {}
};

} // namespace vantle
