// The text view's contract with its owner (revision, document id), its own
// undo history, list continuation on Return and the text inset.

#include "ui/editor/MarkdownBlockLayout.h"
#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownTextAttributes.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/EditorGeometry.h"

#include "ui/components/ApplicationStyle.h"
#include "ui/components/Fonts.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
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

// A text too long to be styled goes in by slices over many turns: the
// document ends up holding it whole and in order, and typing edits it there.
TEST_F(EditorTest, AnOverlongTextGoesInWholeAndInOrder) {
    QString huge;
    for (int line = 0; huge.size() <= 4 * MarkdownTextAttributes::maximumStyledLength; ++line)
        huge += QStringLiteral("line %1 of a note too long to style\n").arg(line);
    give(QStringLiteral("# Before\n"));
    give(huge);
    ASSERT_TRUE(editor.isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return !editor.isLoading(); }, 30000));
    EXPECT_EQ(editor.currentText(), huge);
    EXPECT_TRUE(editor.document()->toPlainText() == huge) << "the document's own text, not only the view's copy";
    caretAt(huge.size());
    QTest::keyClicks(&editor, QStringLiteral("end"));
    EXPECT_TRUE(editor.document()->toPlainText() == huge + QStringLiteral("end"));
    EXPECT_EQ(editor.currentText(), huge + QStringLiteral("end"));
}

// The view is as narrow as a long text needs before the text comes in: the
// scroll bar the text brings, shown once it is all in, would narrow the
// view and have every line of it laid out again at once, on the GUI thread.
TEST_F(EditorTest, AnOverlongTextNeverNarrowsTheViewWhileOrAfterItComesIn) {
    QString huge;
    for (int line = 0; huge.size() <= 4 * MarkdownTextAttributes::maximumStyledLength; ++line)
        huge += QStringLiteral("line %1 of a note too long to style\n").arg(line);
    // A bar that takes room beside the text, as where bars are kept shown
    // (the program's bars otherwise lie over the text).
    ApplicationStyle::keepScrollBarsShown(&editor);
    give(QStringLiteral("# Short\n"));
    ASSERT_FALSE(editor.isLoading());
    QApplication::processEvents();
    ASSERT_FALSE(editor.verticalScrollBar()->isVisible());

    // The length of the text in the document at each narrowing of the view.
    struct WidthWatch : QObject {
        MarkdownTextEditor* editor = nullptr;
        QList<int> charactersAtNarrowing;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                auto* resize = static_cast<QResizeEvent*>(event);
                if (resize->size().width() != resize->oldSize().width())
                    charactersAtNarrowing << editor->document()->characterCount();
            }
            return false;
        }
    } watch;
    watch.editor = &editor;
    editor.viewport()->installEventFilter(&watch);
    give(huge);
    ASSERT_TRUE(test::waitUntil([&] { return !editor.isLoading(); }, 30000));
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    editor.viewport()->removeEventFilter(&watch);

    EXPECT_EQ(editor.currentText(), huge);
    EXPECT_TRUE(editor.verticalScrollBar()->isVisible());
    for (const int characters : std::as_const(watch.charactersAtNarrowing))
        EXPECT_LE(characters, 1) << "the view narrowed with " << characters << " characters in it";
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

// A run of typing is one step, capitals too: the Shift held for each of
// them is no move of the caret. A move of the caret does end the step.
TEST_F(EditorTest, ARunOfTypingWithCapitalsUndoesInOneStep) {
    give(QStringLiteral("note"), {4, 0});
    const auto typeAsAKeyboardDoes = [this](const QString& text) {
        for (const QChar c : text) {
            const bool capital = c.isUpper();
            if (capital)
                QTest::keyPress(&editor, Qt::Key_Shift);
            QTest::keyClick(&editor, c.toLatin1(), capital ? Qt::ShiftModifier : Qt::NoModifier);
            if (capital)
                QTest::keyRelease(&editor, Qt::Key_Shift, Qt::ShiftModifier);
        }
    };
    typeAsAKeyboardDoes(QStringLiteral(" EDITED"));
    ASSERT_EQ(editor.currentText(), QStringLiteral("note EDITED"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("note"));
    EXPECT_FALSE(editor.canUndo());

    typeAsAKeyboardDoes(QStringLiteral(" One"));
    QTest::keyClick(&editor, Qt::Key_Left);
    QTest::keyClick(&editor, Qt::Key_Right);
    typeAsAKeyboardDoes(QStringLiteral(" Two"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.currentText(), QStringLiteral("note One"));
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
    auto firstLine = [&] {
        const QTextBlock block = editor.document()->firstBlock();
        editor.blockLayout()->blockBoundingRect(block);
        return block.layout()->lineAt(0).position();
    };
    EXPECT_DOUBLE_EQ(editor.blockLayout()->horizontalInset(), 106);
    EXPECT_EQ(firstLine(), QPointF(106 + 34, 24));
    QTextBlock only = editor.document()->firstBlock();
    EXPECT_DOUBLE_EQ(only.layout()->lineAt(0).width(), 1000 - 2 * 106 - 34);
    editor.resize(500, 400);
    test::spin(20);
    EXPECT_DOUBLE_EQ(editor.blockLayout()->horizontalInset(), 8);
    EXPECT_EQ(firstLine(), QPointF(8 + 34, 24));
}

// Where each line of a styled note is drawn, relative to the top of the
// text: the paragraph layout must place them where the rich text layout
// places the same paragraph formats (margins, first-line indents, the
// spacing between lines and the collapsed margins between paragraphs).
struct PlacedLine {
    int start = 0;
    int length = 0;
    QPointF at;
};

std::vector<PlacedLine> linesOfRichLayout(const QString& text, const QFont& font, qreal width) {
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    const qreal inset = EditorGeometry::horizontalInset(width);
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(inset);
    frame.setRightMargin(inset);
    frame.setTopMargin(EditorGeometry::kVerticalInset);
    frame.setBottomMargin(EditorGeometry::kVerticalInset);
    doc.rootFrame()->setFrameFormat(frame);
    doc.documentLayout(); // the rich text layout, made now so that styling follows the text
    MarkdownHighlighter highlighter(&doc);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(MarkdownTextAttributes::baseParagraph());
    cursor.insertText(text);
    doc.setTextWidth(width);
    doc.documentLayout()->documentSize(); // lays it all out
    std::vector<PlacedLine> lines;
    for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int offset = block.position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back({offset + line.textStart(), line.textLength(), layout->position() + line.position()});
        }
    }
    return lines;
}

std::vector<PlacedLine> linesOfEditor(const MarkdownTextEditor& editor) {
    std::vector<PlacedLine> lines;
    qreal top = 0;
    for (QTextBlock block = editor.document()->firstBlock(); block.isValid(); block = block.next()) {
        const qreal height = editor.blockLayout()->blockBoundingRect(block).height();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back({block.position() + line.textStart(), line.textLength(), line.position() + QPointF(0, top)});
        }
        top += height;
    }
    return lines;
}

TEST_F(EditorTest, LinesSitWhereTheParagraphFormatsPutThem) {
    const QString note = QStringLiteral(
        "---\ntags: [a, b]\n---\n# Heading one\n\nA paragraph long enough to wrap onto a second line in a narrow "
        "column, with **bold**, *italic*, `code` and a [link](https://example.com).\n## Heading two\n"
        "- a bullet that also goes on for long enough to wrap at the narrower of the two widths tried here\n"
        "  - a nested bullet\n1. first\n10. tenth\n- [ ] a task\n- [x] done\n\n"
        "> a quote that goes on for long enough to wrap at the narrower of the two widths tried here\n\n"
        "```\nconst x = 1;\n```\n### Heading three\nlast line");
    give(note);
    for (const int width : {1200, 520}) {
        editor.resize(width + (editor.width() - editor.viewport()->width()), 2000);
        test::spin(20);
        const qreal viewWidth = editor.viewport()->width();
        const std::vector<PlacedLine> want = linesOfRichLayout(note, editor.document()->defaultFont(), viewWidth);
        const std::vector<PlacedLine> got = linesOfEditor(editor);
        ASSERT_EQ(got.size(), want.size()) << "width " << width;
        for (size_t i = 0; i < want.size(); ++i) {
            const QString line = note.mid(want[i].start, want[i].length);
            EXPECT_EQ(got[i].start, want[i].start) << line.toStdString();
            EXPECT_NEAR(got[i].at.x(), want[i].at.x(), 0.5) << width << ": " << line.toStdString();
            EXPECT_NEAR(got[i].at.y(), want[i].at.y(), 0.5) << width << ": " << line.toStdString();
        }
    }
    // A paragraph that becomes a heading moves the paragraph after it, whose
    // space above follows the heading's margin below.
    give(QStringLiteral("para\nnext\nthird"));
    const QString edited = QStringLiteral("# para\nnext\nthird");
    caretAt(0);
    QTest::keyClicks(&editor, QStringLiteral("# "));
    ASSERT_EQ(editor.currentText(), edited);
    const std::vector<PlacedLine> want =
        linesOfRichLayout(edited, editor.document()->defaultFont(), editor.viewport()->width());
    const std::vector<PlacedLine> got = linesOfEditor(editor);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i].at.y(), want[i].at.y(), 0.5) << i;
}

// A key in one paragraph lays out only that paragraph: the next one keeps
// its lines (laying out thousands of characters again would hold the
// window), and the lines a key adds move what is below.
TEST_F(EditorTest, AKeyInALongParagraphLeavesTheNextOneLaidOut) {
    const QString words = QStringLiteral("words that wrap in the column **and** go on ");
    QString paragraph = words.repeated(200);
    give(paragraph + u'\n' + paragraph + QStringLiteral("\nlast"));
    test::spin(20);
    caretAt(paragraph.size() / 2);
    const QTextBlock second = editor.document()->findBlockByNumber(1);
    const auto topOfSecond = [&] { return editor.blockLayout()->blockBoundingRect(editor.document()->firstBlock()).height(); };
    const int firstLines = editor.document()->firstBlock().layout()->lineCount();
    const qreal top = topOfSecond();
    ASSERT_GT(second.layout()->lineCount(), 10);
    const QTextLine before = second.layout()->lineAt(3);
    // One line's worth of letters, checked before the window draws again.
    for (int i = 0; i < 120; ++i) {
        QTest::keyClick(&editor, Qt::Key_Q);
        ASSERT_GT(second.layout()->lineCount(), 10) << "after key " << i;
    }
    EXPECT_EQ(second.layout()->lineAt(3).position(), before.position());
    EXPECT_GT(editor.document()->firstBlock().layout()->lineCount(), firstLines);
    EXPECT_GT(topOfSecond(), top);
    EXPECT_EQ(editor.document()->lineCount(),
              editor.document()->firstBlock().lineCount() + second.lineCount() + 1);
    EXPECT_TRUE(editor.currentText().contains(QString(120, u'q')));
}

// Home and End go to the ends of the visual line the caret is on, and stay
// there when pressed again; a line broken inside a word (no space to break
// at) behaves as one broken at a space.
TEST_F(EditorTest, HomeAndEndKeepToTheVisualLine) {
    const QString prose = QStringLiteral("lorem ipsum dolor sit amet ").repeated(60);
    const QString unbroken = QString(1600, u'x');
    for (const QString& paragraph : {prose, unbroken}) {
        give(paragraph + QStringLiteral("\nnext"));
        test::spin(20);
        const QTextLayout* layout = editor.document()->firstBlock().layout();
        ASSERT_GT(layout->lineCount(), 4);
        const QTextLine line = layout->lineAt(1);
        caretAt(line.textStart() + 5);
        const int row = editor.cursorRect().center().y();
        QTest::keyClick(&editor, Qt::Key_End);
        const int end = editor.textCursor().position();
        EXPECT_GT(end, line.textStart() + line.textLength() - 3) << paragraph.left(5).toStdString();
        EXPECT_EQ(editor.cursorRect().center().y(), row) << paragraph.left(5).toStdString();
        QTest::keyClick(&editor, Qt::Key_End);
        EXPECT_EQ(editor.textCursor().position(), end) << paragraph.left(5).toStdString();
        QTest::keyClick(&editor, Qt::Key_Home);
        EXPECT_EQ(editor.textCursor().position(), line.textStart()) << paragraph.left(5).toStdString();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(editor.textCursor().selectionStart(), line.textStart());
        EXPECT_EQ(editor.textCursor().selectionEnd(), end);
        // The last line of the paragraph ends at the paragraph's end.
        caretAt(layout->lineAt(layout->lineCount() - 1).textStart());
        QTest::keyClick(&editor, Qt::Key_End);
        EXPECT_EQ(editor.textCursor().position(), paragraph.size());
    }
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
