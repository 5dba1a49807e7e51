// The text view's contract with its owner (revision, document id), its own
// undo history, list continuation on Return and the text inset.

#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownTextEditor.h"

#include "ui/components/Fonts.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

using Range = MarkdownStyler::Range;

class EditorTest : public testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        editor.resize(900, 500);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.activateWindow();
        editor.setFocus();
        // The owner's selection is bound to the view's.
        QObject::connect(&editor, &MarkdownTextEditor::selectionEdited,
                         [this](MarkdownStyler::Range range) { input.selection = range; });
    }

    // The owner hands over `text` as a new revision.
    void give(const QString& text, Range selection = {}, bool undoable = false, const QString& doc = "doc-1") {
        input.text = text;
        input.documentId = doc;
        input.revision += 1;
        input.selection = selection;
        input.undoableRevision = undoable;
        editor.apply(input);
    }

    void caretAt(qsizetype at) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(int(at));
        editor.setTextCursor(cursor);
    }

    MarkdownTextEditor editor;
    MarkdownTextEditor::Input input;
};

TEST_F(EditorTest, TypingReportsTheWholeTextOnceAndKeepsTheRevision) {
    give(QStringLiteral("# Title"));
    caretAt(7);
    QSignalSpy edited(&editor, &MarkdownTextEditor::textEdited);
    QTest::keyClicks(&editor, QStringLiteral("s"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("# Titles"));
    EXPECT_EQ(editor.appliedRevision(), input.revision);
    // The owner re-renders with the same revision and its older text: the
    // view keeps what the user typed and the caret.
    editor.apply(input);
    EXPECT_EQ(editor.currentText(), QStringLiteral("# Titles"));
    EXPECT_EQ(editor.selectedRange(), (Range{8, 0}));
}

TEST_F(EditorTest, ANewRevisionReplacesTheTextAndClampsTheSelection) {
    give(QStringLiteral("0123456789"));
    caretAt(3);
    give(QStringLiteral("01234"), editor.selectedRange());
    EXPECT_EQ(editor.currentText(), QStringLiteral("01234"));
    EXPECT_EQ(editor.selectedRange(), (Range{3, 0})) << "still fits";
    give(QStringLiteral("01"), Range{1, 8});
    EXPECT_EQ(editor.selectedRange(), (Range{1, 1})) << "cut at the new end";
    give(QStringLiteral("0"), Range{9, 0});
    EXPECT_EQ(editor.selectedRange(), (Range{1, 0})) << "moved to the end";
    // A new revision with the same text replaces nothing.
    QSignalSpy edited(&editor, &MarkdownTextEditor::textEdited);
    give(QStringLiteral("0"), Range{0, 0});
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(EditorTest, UndoAndRedoSurviveARestyleAndACommandsReplacement) {
    give(QString());
    QTest::keyClicks(&editor, QStringLiteral("# hello world"));
    // Restyling set the heading's paragraph format and layout formats; none
    // of that is in the history.
    EXPECT_DOUBLE_EQ(editor.document()->firstBlock().blockFormat().topMargin(), 24);
    // A command replaces the text by revision, selecting "world" bold.
    QString bolded = QStringLiteral("# hello **world**");
    editor.apply([&] {
        MarkdownTextEditor::Input in = input;
        in.text = bolded;
        in.revision = ++input.revision;
        in.selection = {17, 0};
        in.undoableRevision = true;
        return in;
    }());
    EXPECT_EQ(editor.currentText(), bolded);
    QSignalSpy edited(&editor, &MarkdownTextEditor::textEdited);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("# hello world")) << "the command is one step";
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QString()) << "the typing is one step";
    EXPECT_FALSE(editor.canUndo());
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("# hello world"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.currentText(), bolded);
    EXPECT_EQ(edited.count(), 4) << "the owner hears of every undo and redo";
    EXPECT_EQ(edited.last().at(0).toString(), bolded);
    // The restored text is styled again.
    EXPECT_EQ(editor.document()->firstBlock().blockFormat().topMargin(), 24);
}

TEST_F(EditorTest, UndoHistoryBelongsToOneDocument) {
    give(QStringLiteral("a"), {1, 0});
    QTest::keyClicks(&editor, QStringLiteral("bc"));
    EXPECT_TRUE(editor.canUndo());
    give(QStringLiteral("other file"), {}, false, QStringLiteral("doc-2"));
    EXPECT_FALSE(editor.canUndo());
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("other file"));
    // Text loaded by the program is not undoable either.
    give(QStringLiteral("loaded later"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("loaded later"));
}

TEST_F(EditorTest, OnlyControlZAndControlShiftZAreTaken) {
    give(QStringLiteral("x"), {1, 0});
    QTest::keyClicks(&editor, QStringLiteral("y"));
    QKeyEvent altUndo(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    altUndo.ignore();
    QCoreApplication::sendEvent(&editor, &altUndo);
    EXPECT_FALSE(altUndo.isAccepted());
    QKeyEvent undo(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    undo.ignore();
    QCoreApplication::sendEvent(&editor, &undo);
    EXPECT_TRUE(undo.isAccepted());
    QKeyEvent altPress(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&editor, &altPress);
    EXPECT_EQ(editor.currentText(), QStringLiteral("xy")) << "not undone";
}

TEST_F(EditorTest, ReturnContinuesListsTasksAndQuotes) {
    struct Case {
        const char* name;
        QString text;
        Range selection;
        QString expected;
        qsizetype caret;
    };
    const Case cases[] = {
        {"bullet", "- item", {6, 0}, "- item\n- ", 9},
        {"empty bullet ends the list", "- ", {2, 0}, "", 0},
        {"empty item after others", "- a\n- ", {6, 0}, "- a\n", 4},
        {"numbered", "3. step", {7, 0}, "3. step\n4. ", 11},
        {"task", "- [x] done", {10, 0}, "- [x] done\n- [ ] ", 17},
        {"quote", "> note", {6, 0}, "> note\n> ", 9},
        {"caret at the start", "- item", {0, 0}, "\n- - item", 3},
        {"plain line", "plain", {5, 0}, "plain\n", 6},
        {"selection is replaced", "- item", {2, 4}, "- \n", 3},
        {"largest number", "9223372036854775807. x", {22, 0}, "9223372036854775807. x\n9223372036854775808. ", 44},
        {"second line of a paragraph", QStringLiteral("x") + QChar(0x2028) + "* a", {5, 0},
         QStringLiteral("x") + QChar(0x2028) + "* a\n* ", 8},
    };
    for (const Case& c : cases) {
        give(c.text, c.selection, false, QString::fromUtf8(c.name));
        QTest::keyClick(&editor, Qt::Key_Return);
        EXPECT_EQ(editor.currentText(), c.expected) << c.name;
        EXPECT_EQ(editor.selectedRange(), (Range{c.caret, 0})) << c.name;
    }
    // Shift+Return breaks the line too, never with a line separator.
    give(QStringLiteral("a"), {1, 0});
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("a\n"));
}

TEST_F(EditorTest, ReturnInAListIsOneUndoStep) {
    give(QStringLiteral("- a"), {3, 0});
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_EQ(editor.currentText(), QStringLiteral("- a\n- "));
    editor.undo();
    EXPECT_EQ(editor.currentText(), QStringLiteral("- a"));
}

TEST_F(EditorTest, AnAppearanceChangeRestylesOnce) {
    give(QStringLiteral("a `b`\nc"));
    auto background = [&] {
        for (const QTextLayout::FormatRange& r : editor.document()->firstBlock().layout()->formats())
            if (r.start <= 3 && 3 < r.start + r.length && r.format.hasProperty(QTextFormat::BackgroundBrush))
                return r.format.background().color();
        return QColor();
    };
    EXPECT_EQ(background(), QColor(255, 255, 255, 31));
    editor.highlighter()->resetStyledBlockCount();
    input.scheme = ColorScheme::light;
    editor.apply(input); // same revision, same text
    EXPECT_EQ(background(), QColor(0, 0, 0, 20));
    EXPECT_EQ(editor.highlighter()->styledBlockCount(), 2) << "each paragraph once";
    editor.apply(input);
    EXPECT_EQ(editor.highlighter()->styledBlockCount(), 2);
}

TEST_F(EditorTest, TypingRestylesOnlyTheEditedParagraph) {
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("line **%1**\n").arg(i);
    give(text, {5, 0});
    editor.highlighter()->resetStyledBlockCount();
    QTest::keyClicks(&editor, QStringLiteral("x"));
    EXPECT_EQ(editor.highlighter()->styledBlockCount(), 1);
    // Opening a fence changes the state of every paragraph after it.
    caretAt(0);
    editor.highlighter()->resetStyledBlockCount();
    editor.textCursor().insertText(QStringLiteral("```\n"));
    EXPECT_GT(editor.highlighter()->styledBlockCount(), 40);
}

TEST_F(EditorTest, TheTextColumnInsetFollowsTheWidth) {
    give(QStringLiteral("text"));
    editor.resize(1000 + (editor.width() - editor.viewport()->width()), 400);
    test::spin(20);
    ASSERT_EQ(editor.viewport()->width(), 1000);
    const QTextFrameFormat frame = editor.document()->rootFrame()->frameFormat();
    EXPECT_DOUBLE_EQ(frame.leftMargin(), 106);
    EXPECT_DOUBLE_EQ(frame.rightMargin(), 106);
    EXPECT_DOUBLE_EQ(frame.topMargin(), 24);
    editor.resize(500, 400);
    test::spin(20);
    EXPECT_DOUBLE_EQ(editor.document()->rootFrame()->frameFormat().leftMargin(), 8);
}

} // namespace
} // namespace vantle

namespace vantle {
namespace {

// Tab stays text in the editor; Ctrl+Tab and Ctrl+Shift+Tab take the keys
// to the next and the previous control.
TEST(EditorFocusKeys, ControlTabLeavesTheEditor) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focused; // 0 before, 1 the editor, 2 after
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        auto* editor = new MarkdownTextEditor(&window);
        auto* after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(editor);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
        QTest::keyClick(editor, c.key, c.modifiers);
        QApplication::processEvents();
        QWidget* const widgets[] = {before, editor, after};
        EXPECT_EQ(QApplication::focusWidget(), widgets[c.focused]) << c.focused;
        EXPECT_EQ(editor->currentText(), c.focused == 1 ? QStringLiteral("\t") : QString()) << c.focused;
    }
}

} // namespace
} // namespace vantle
