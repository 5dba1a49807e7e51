// Which keys a focused text takes before the window's commands: exactly
// those it acts on. An editable text keeps word delete, undo, redo, cut,
// copy, paste and select all; a read-only one only copy and select all;
// any other widget, and any other key, leave them to the commands.
#include "ComponentTestSupport.h"

#include "support/TestUtil.h"
#include "ui/components/TextEditingKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace vantle;

namespace {

// Names who keeps a key: an editable text only, a text of either kind, or no text at all, in which
// case the window's command runs.
enum class Owner { editable, anyText, never };

struct Key {
    const char* name;
    QKeyCombination combination;
    Owner owner;
};

const Key kKeys[] = {
    {"Ctrl+Backspace", QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), Owner::editable},
    {"Ctrl+Delete", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), Owner::editable},
    {"Ctrl+Z", QKeyCombination(Qt::ControlModifier, Qt::Key_Z), Owner::editable},
    {"Ctrl+Shift+Z", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), Owner::editable},
    {"Ctrl+X", QKeyCombination(Qt::ControlModifier, Qt::Key_X), Owner::editable},
    {"Ctrl+V", QKeyCombination(Qt::ControlModifier, Qt::Key_V), Owner::editable},
    {"Ctrl+C", QKeyCombination(Qt::ControlModifier, Qt::Key_C), Owner::anyText},
    {"Ctrl+A", QKeyCombination(Qt::ControlModifier, Qt::Key_A), Owner::anyText},
    {"Ctrl+D", QKeyCombination(Qt::ControlModifier, Qt::Key_D), Owner::never},
    {"Ctrl+N", QKeyCombination(Qt::ControlModifier, Qt::Key_N), Owner::never},
};

struct Target {
    const char* name;
    // Builds a new widget for each key, so the text, selection and undo history left by one key
    // can't affect the next.
    std::function<QWidget*()> make;
    bool text;
    bool editable;
};

// The three text widgets share no base class with setReadOnly, so each is tried in turn; a widget
// of another kind comes back unchanged.
QWidget* readOnly(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setReadOnly(true);
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setReadOnly(true);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setReadOnly(true);
    return widget;
}

const Target kTargets[] = {
    {"line field", [] { return new QLineEdit(QStringLiteral("one two")); }, true, true},
    {"read-only line field", [] { return readOnly(new QLineEdit(QStringLiteral("one two"))); }, true, false},
    {"text editor", [] { return new QTextEdit(QStringLiteral("one two")); }, true, true},
    {"read-only text editor", [] { return readOnly(new QTextEdit(QStringLiteral("one two"))); }, true, false},
    {"plain editor", [] { return new QPlainTextEdit(QStringLiteral("one two")); }, true, true},
    {"read-only plain editor", [] { return readOnly(new QPlainTextEdit(QStringLiteral("one two"))); }, true,
     false},
    {"button", [] { return new QPushButton(QStringLiteral("Open")); }, false, false},
};

} // namespace

// Qt offers a key to the focused widget as a ShortcutOverride event before it runs a shortcut; a
// widget that accepts it gets the key press and the command stays silent. Counting command runs
// therefore shows who took the key, for 7 targets times 10 keys.
TEST(TextEditingKeys, AFocusedTextTakesExactlyTheKeysItActsOn) {
    TextEditingKeys::install();
    test::Backdrop window;
    auto* layout = new QVBoxLayout(&window);
    // Each key is also a command of the window, as in the program (delete a
    // card, Move to Trash, the Edit items, the due date, New Card).
    QHash<QString, int> commandRuns;
    for (const Key& key : kKeys) {
        auto* command = new QShortcut(QKeySequence(key.combination), &window);
        command->setContext(Qt::WindowShortcut);
        QObject::connect(command, &QShortcut::activated, [&commandRuns, name = key.name] { ++commandRuns[name]; });
    }
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Target& target : kTargets) {
        for (const Key& key : kKeys) {
            const std::string what = std::string(target.name) + " " + key.name;
            QWidget* widget = target.make();
            // The factories return widgets without a parent. Adding one to the window's layout
            // makes it a child of the window, so that focus in it counts for the window's
            // shortcuts.
            layout->addWidget(widget);
            widget->show();
            widget->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return widget->hasFocus(); }, 1000)) << what;
            // Cleared before every key, so the count read afterwards belongs to this press alone;
            // a name absent from the hash reads as 0.
            commandRuns.clear();
            QTest::keyClick(widget, key.combination.key(), key.combination.keyboardModifiers());
            // For example, Ctrl+C in the read-only line field is the text's, so 0 command runs are
            // expected, while Ctrl+X there falls to the command, so 1 is.
            const bool textTakes = key.owner == Owner::editable  ? target.editable
                                   : key.owner == Owner::anyText ? target.text
                                                                 : false;
            EXPECT_EQ(commandRuns.value(key.name), textTakes ? 0 : 1)
                << what << (textTakes ? ": the command took the text's key" : ": the text kept a command's key");
            // Deleting the widget also takes it out of the layout and the focus chain, leaving the
            // window clear for the next one.
            delete widget;
        }
    }
}
