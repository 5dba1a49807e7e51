// What a screen reader reads of the editor through its text interface: the
// boxes agree with the view's own caret, scrolled or not; lines are the
// lines drawn; edits go in only where the person could type.

#include "ui/editor/MarkdownTextEditor.h"

#include "ui/components/Fonts.h"
#include "support/TestUtil.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

// Shows a real editor window, since screen boxes need a laid out and mapped view, and fills it
// with text that both wraps and scrolls.
class EditorTextInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        editor.resize(700, 300);
        editor.show();
        // A fatal failure in SetUp keeps the test body from running, so no test uses `text` while
        // it is still null.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // The heading and the blank line take 11 units, so the wrapping paragraph is block 2 and
        // starts at offset 11. The forty short paragraphs at the end make the text taller than the
        // view.
        give(QStringLiteral("# Heading\n\n") + QStringLiteral("words that wrap ").repeated(30) +
             QStringLiteral("\n\n- one\n- two\n\n") + QStringLiteral("more\n\n").repeated(40));
        // Borrowed from the accessible object that Qt keeps for the editor; the fixture must not
        // delete it.
        text = QAccessible::queryAccessibleInterface(&editor)->textInterface();
        ASSERT_TRUE(text);
    }

    void give(const QString& content, bool editable = true) {
        input.text = content;
        input.documentId = QStringLiteral("doc");
        // The editor takes in new text only with a new revision; without this step the content
        // would be ignored.
        input.revision += 1;
        input.isEditable = editable;
        editor.apply(input);
        test::spin(20);
    }

    // The view's own caret rectangle before `offset`, on screen.
    QRect caretBefore(int offset) {
        // A separate cursor on the same document, so measuring a position does not move the view's
        // caret.
        QTextCursor cursor(editor.document());
        cursor.setPosition(offset);
        // cursorRect() is in viewport coordinates while the accessible interface speaks in screen
        // coordinates.
        return editor.cursorRect(cursor).translated(editor.viewport()->mapToGlobal(QPoint(0, 0)));
    }

    MarkdownTextEditor editor;
    MarkdownTextEditor::Input input;
    QAccessibleTextInterface* text = nullptr;
};

TEST_F(EditorTextInterfaceTest, BoxesSitAtTheViewsCaretAndReadBack) {
    const QRect view(editor.viewport()->mapToGlobal(QPoint(0, 0)), editor.viewport()->size());
    // Scrolled by none, by a line into the wrapped paragraph, and further.
    for (const int scroll : {0, 3, 9}) {
        editor.verticalScrollBar()->setValue(scroll);
        test::spin(20);
        int shown = 0;
        for (int offset = 0; offset < text->characterCount(); ++offset) {
            const QRect box = text->characterRect(offset);
            ASSERT_FALSE(box.isEmpty()) << offset;
            // Text scrolled out of view must still have a box, but only boxes wholly in view are
            // compared, as a point outside the view reads back as no offset.
            if (!view.contains(box))
                continue;
            ++shown;
            const QRect caret = caretBefore(offset);
            // One pixel of slack allows for rounding.
            ASSERT_LE(std::abs(box.left() - caret.left()), 1) << "scroll " << scroll << ", offset " << offset;
            // The box and the caret may differ in height, so it is enough that the middle of the
            // box lies on the caret's line.
            ASSERT_TRUE(caret.top() <= box.center().y() && box.center().y() <= caret.bottom())
                << "scroll " << scroll << ", offset " << offset;
            ASSERT_EQ(text->offsetAtPoint(box.center()), offset) << "scroll " << scroll;
        }
        // Guards against a pass in which hardly any box was in view to be compared.
        EXPECT_GT(shown, 20) << "scroll " << scroll;
    }
    EXPECT_EQ(text->offsetAtPoint(view.bottomRight() + QPoint(10, 10)), -1) << "outside the view";
    // This point is inside the view but beside the text, and must give no offset instead of the
    // nearest character.
    EXPECT_EQ(text->offsetAtPoint(view.topRight() + QPoint(-3, 3)), -1) << "right of the text column";
    EXPECT_TRUE(text->characterRect(text->characterCount()).isEmpty());
}

TEST_F(EditorTextInterfaceTest, LinesAreTheLinesDrawn) {
    const QTextBlock paragraph = editor.document()->findBlockByNumber(2);
    const QTextLayout* layout = paragraph.layout();
    // The second line is examined, so there must be a line on either side of it.
    ASSERT_GE(layout->lineCount(), 3);
    const QTextLine second = layout->lineAt(1);
    // A layout line counts from the start of its paragraph, while the interface counts from the
    // start of the document.
    const int start = paragraph.position() + second.textStart();
    int from = -1;
    int to = -1;
    const QString line = text->textAtOffset(start + 2, QAccessible::LineBoundary, &from, &to);
    EXPECT_EQ(from, start);
    // The end offset is exclusive, so it is also where the next line starts.
    EXPECT_EQ(to, start + second.textLength());
    EXPECT_EQ(line, paragraph.text().mid(second.textStart(), second.textLength()));
    text->textBeforeOffset(start + 2, QAccessible::LineBoundary, &from, &to);
    EXPECT_EQ(from, paragraph.position());
    text->textAfterOffset(start + 2, QAccessible::LineBoundary, &from, &to);
    EXPECT_EQ(from, start + second.textLength());
    EXPECT_EQ(text->textBeforeOffset(0, QAccessible::LineBoundary, &from, &to), QString());
    EXPECT_EQ(text->textAtOffset(2, QAccessible::WordBoundary, &from, &to), QStringLiteral("Heading"));
    // Paragraph ends read as line feeds; the caret is the view's.
    EXPECT_EQ(text->text(0, 11), QStringLiteral("# Heading\n\n"));
    text->setCursorPosition(5);
    EXPECT_EQ(editor.textCursor().position(), 5);
    EXPECT_EQ(text->cursorPosition(), 5);
}

TEST_F(EditorTextInterfaceTest, AttributesFollowTheStyling) {
    int from = -1;
    int to = -1;
    EXPECT_TRUE(text->attributes(4, &from, &to).contains(QStringLiteral("font-weight:bold;")));
    EXPECT_LE(from, 4);
    EXPECT_GT(to, 4);
    // Offset 14 is in the first word of the wrapping paragraph, which starts at 11.
    EXPECT_TRUE(text->attributes(14, &from, &to).contains(QStringLiteral("font-weight:normal;")));
    EXPECT_LE(from, 14);
    EXPECT_GT(to, 14);
}

TEST_F(EditorTextInterfaceTest, EditsGoInOnlyWhereThePersonCouldType) {
    auto* editable = static_cast<QAccessibleEditableTextInterface*>(
        QAccessible::queryAccessibleInterface(&editor)->interface_cast(QAccessible::EditableTextInterface));
    ASSERT_TRUE(editable);
    QSignalSpy edited(&editor, &MarkdownTextEditor::textEdited);
    // Offsets 2 up to but not including 9 cover the word after the heading marker.
    editable->replaceText(2, 9, QStringLiteral("Title"));
    // A replacement is reported once, not as a deletion followed by an insertion, so the owner
    // never receives the text in between.
    ASSERT_EQ(edited.size(), 1);
    EXPECT_TRUE(edited.last().at(0).toString().startsWith(QStringLiteral("# Title\n\n")));
    EXPECT_TRUE(editor.currentText().startsWith(QStringLiteral("# Title\n\n")));

    give(QStringLiteral("kept as it is\n"), false);
    // Both calls must leave a text that is not editable untouched, as seen through the view and
    // through the interface.
    editable->insertText(0, QStringLiteral("typed "));
    editable->deleteText(0, 4);
    EXPECT_EQ(editor.currentText(), QStringLiteral("kept as it is\n"));
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("kept as it is\n"));
}

} // namespace
} // namespace vantle
