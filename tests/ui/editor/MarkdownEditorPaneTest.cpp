// The editor pane in a plain window: a file of the index opened through the
// session, the floating toolbar over a selection, the keyboard commands, and
// screenshots of a styled document in both appearances.

#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/EditorFindBar.h"
#include "ui/editor/FloatingMarkdownToolbar.h"
#include "ui/editor/MarkdownTextAttributes.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/EditorGeometry.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include "support/TestUtil.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/editor/core/EditorCoreTestSupport.h"
#include "ui/editor/core/EditorFile.h"
#include "platform/Error.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

const char* kSample = R"(---
tags: [planning, q3]
status: draft
---
# Launch plan

The **first** milestone ships the *editor*, with `inline code` and a [design note](https://example.com/note).

## Checklist

- [x] Styler with runs
- [ ] Toolbar over the selection
- Lists continue on Return
1. Numbered items
2. Keep their numbers

> Quotes are drawn in italics,
> with their markers dimmed.

```cpp
int answer() { return 42; }
```

### Notes
***Bold italic*** closes the page.
)";

class PaneTest : public testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        Appearance::shared().setScheme(ColorScheme::dark);
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(folder);
        env.folder = folder;
        entry = FileEntry{QStringLiteral("plan"),
                          folder,
                          QStringLiteral("plan.md"),
                          QStringLiteral("Launch plan"),
                          std::nullopt,
                          0,
                          0};
        QFile file(MarkdownEditorSession::pathOf(entry));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSample);
        file.close();
        session.setFileIndex({{entry.id, entry}}, {});

        pane.resize(900, 700);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        QApplication::setActiveWindow(&pane);
        pane.activateWindow();
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(entry);
        ASSERT_TRUE(loaded.wait(5000));
        test::spin(20);
        pane.editor()->setFocus();
    }

    MarkdownTextEditor* editor() const { return pane.editor(); }

    // A note of `text` added to the index beside the open one, and opened.
    FileEntry openNewNote(const QString& id, const QString& text) {
        const FileEntry note{id, folder, id + QStringLiteral(".md"), id, std::nullopt, 0, 0};
        QFile file(MarkdownEditorSession::pathOf(note));
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << id.toStdString();
        file.write(text.toUtf8());
        file.close();
        session.setFileIndex({{entry.id, entry}, {note.id, note}}, {});
        session.selectFile(note);
        return note;
    }

    // The sample repeated past `length` UTF-16 units.
    static QString sampleLongerThan(qsizetype length) {
        QString text;
        while (text.size() <= length)
            text += QString::fromUtf8(kSample);
        return text;
    }

    void select(qsizetype from, qsizetype length) {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(int(from));
        cursor.setPosition(int(from + length), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }

    void selectWord(const QString& word) { select(session.content().indexOf(word), word.size()); }

    void save(const QString& name) {
        test::spin(30);
        const QImage image = pane.grab().toImage();
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + name + QStringLiteral(".png")));
    }

    QTemporaryDir dir;
    QString folder;
    FileEntry entry;
    test::FakeEnvironment env;
    test::ManualScheduler scheduler;
    MarkdownEditorSession session{env, scheduler};
    MarkdownEditorPane pane{session};
};

TEST_F(PaneTest, TheOpenFileIsShownStyledAndEditsReachTheSession) {
    EXPECT_EQ(editor()->currentText(), QString::fromUtf8(kSample));
    EXPECT_FALSE(editor()->isReadOnly());
    select(session.content().size(), 0);
    QTest::keyClicks(editor(), QStringLiteral("More."));
    EXPECT_EQ(session.content(), QString::fromUtf8(kSample) + QStringLiteral("More."));
    EXPECT_TRUE(session.isEditorDirty());
    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(session.isEditorDirty()) << "Ctrl+S saved at once";
    QFile file(MarkdownEditorSession::pathOf(entry));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("More."));
}

// Pixels of the text view that are not its background.
int inkedPixels(MarkdownTextEditor* editor) {
    const QImage image = editor->viewport()->grab().toImage();
    const QColor base = editor->palette().color(QPalette::Base);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y) != base;
    return inked;
}

// Keys typed into a note before its text is in are never shown and dropped:
// the view shows nothing meanwhile (the header says the note is loading, the
// view neither a second notice nor the note before), keeps the keys, and
// types them at the caret's place once the text is in, where they are saved
// like any typing.
TEST_F(PaneTest, KeysTypedWhileANoteLoadsAreKeptAndSaved) {
    const QString large = sampleLongerThan(MarkdownTextEditor::backgroundBuildLength);
    // Too long to be styled: put into the view in slices.
    const QString huge = sampleLongerThan(MarkdownTextAttributes::maximumStyledLength);
    struct Case {
        const char* name;
        QString text;
        // Typed while the text is read from disk, else once the read is back
        // and the view is still building the text.
        bool whileReading;
    };
    const Case cases[] = {
        {"small, while reading", QString::fromUtf8(kSample), true},
        {"large, while reading", large, true},
        {"large, while building", large, false},
        {"too long to style, while reading", huge, true},
        {"too long to style, while put in", huge + QStringLiteral("end\n"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        const FileEntry note = openNewNote(QStringLiteral("load%1").arg(n++), c.text);
        QFile file(MarkdownEditorSession::pathOf(note));
        if (!c.whileReading) {
            ASSERT_TRUE(loaded.wait(10000)) << c.name;
        }
        ASSERT_TRUE(editor()->isLoading()) << c.name;
        EXPECT_EQ(inkedPixels(editor()), 0) << c.name;
        // Until the text is in, the view may still show the note before.
        const QString shown = editor()->currentText();
        QTest::keyClicks(editor(), QStringLiteral("ab"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // On a busy machine the text can be in already (the keys then stand
        // at the caret); while it is not, the keys are not shown.
        if (editor()->isLoading()) {
            EXPECT_EQ(editor()->currentText(), shown) << c.name << ": shown before the text";
        }
        ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000)) << c.name;
        test::spin(10);
        EXPECT_GT(inkedPixels(editor()), 0) << c.name << ": the text is shown once in";
        EXPECT_EQ(session.content(), QStringLiteral("ab\n") + c.text) << c.name;
        EXPECT_EQ(editor()->currentText(), session.content()) << c.name;
        EXPECT_TRUE(editor()->document()->toPlainText() == session.content()) << c.name << ": the document's text";
        EXPECT_EQ(editor()->textCursor().position(), 3) << c.name;
        // Styled as it was built: a heading sits apart from the text above.
        const QTextBlock heading = editor()->document()->findBlock(int(editor()->currentText().indexOf("## Checklist")));
        if (c.text.size() <= MarkdownTextAttributes::maximumStyledLength) {
            EXPECT_GT(heading.blockFormat().topMargin(), MarkdownTextAttributes::baseParagraph().topMargin()) << c.name;
        }
        EXPECT_TRUE(session.isEditorDirty()) << c.name;
        session.saveNow();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("ab\n") + c.text) << c.name;
        file.close();
    }
}

// A click and Ctrl+End made while a long note loads place the caret for
// the letters after them, in order, once the text is in: the words land
// where the person put them, not over the note's heading.
TEST_F(PaneTest, ClicksAndMovesWhileANoteLoadsApplyInOrder) {
    const QString large = sampleLongerThan(MarkdownTextEditor::backgroundBuildLength);
    const QString huge = sampleLongerThan(MarkdownTextAttributes::maximumStyledLength);
    // A point in the open note's heading (the long notes start with the
    // same lines).
    QTextCursor at = editor()->textCursor();
    at.setPosition(int(session.content().indexOf(QStringLiteral("Launch")) + 3));
    const QPoint wordPoint = editor()->cursorRect(at).center();
    struct Case {
        const char* name;
        QString text;
        bool click; // else Ctrl+End
    };
    const Case cases[] = {
        {"large, a click", large, true},
        {"large, Ctrl+End", large, false},
        {"too long to style, a click", huge, true},
        {"too long to style, Ctrl+End", huge, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        openNewNote(QStringLiteral("moves%1").arg(n++), c.text);
        ASSERT_TRUE(editor()->isLoading()) << c.name;
        QTest::keyClicks(editor(), QStringLiteral("a"));
        if (c.click)
            QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, wordPoint);
        else
            QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor(), QStringLiteral("TYPED"));
        ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000)) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return session.content().contains(QStringLiteral("TYPED")); }, 5000))
            << c.name;
        // "a" went in at the caret the note opened with, before the move;
        // the word where the move put the caret.
        const QString content = session.content();
        const qsizetype typed = content.indexOf(QStringLiteral("TYPED"));
        EXPECT_TRUE(QString(content).remove(typed, 5) == QStringLiteral("a") + c.text)
            << c.name << ": " << content.left(80).toStdString();
        EXPECT_EQ(editor()->currentText(), content) << c.name;
        if (c.click) {
            EXPECT_GT(typed, 1) << c.name << ": the click did not move the caret";
            // Without the word (one undo step), the point falls where the
            // word went: where the click pointed in the text as drawn.
            QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(editor()->currentText() == QStringLiteral("a") + c.text) << c.name;
            EXPECT_EQ(editor()->cursorForPosition(wordPoint).position(), typed) << c.name;
        } else {
            EXPECT_EQ(typed, content.size() - 5) << c.name;
        }
    }
}

// Typing in the very turn a text goes in (a cached note shown at once) is
// an edit like any other.
TEST_F(PaneTest, TypingInTheTurnATextGoesInIsKept) {
    const FileEntry other{QStringLiteral("other"), folder, QStringLiteral("other.md"), QStringLiteral("other"),
                          std::nullopt, 0, 0};
    QFile file(MarkdownEditorSession::pathOf(other));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Other\n");
    file.close();
    session.setFileIndex({{entry.id, entry}, {other.id, other}}, {});
    session.buffer().cacheContent(QStringLiteral("# Other\n"), other.id);
    session.selectFile(other);
    ASSERT_FALSE(editor()->isLoading());
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_EQ(editor()->currentText(), QStringLiteral("x# Other\n"));
    EXPECT_EQ(session.content(), QStringLiteral("x# Other\n"));
    EXPECT_TRUE(session.isEditorDirty());
}

TEST_F(PaneTest, TheToolbarFloatsOverASelectionAndGoesWithTheCaret) {
    EXPECT_FALSE(pane.toolbar()->isVisible());
    selectWord(QStringLiteral("inline"));
    test::spin(10);
    ASSERT_TRUE(pane.toolbar()->isVisible());
    const QRectF word = editor()->selectionRect();
    const QRect bar = pane.toolbar()->geometry().translated(-editor()->viewport()->geometry().topLeft());
    ASSERT_GT(bar.left(), 0) << "not pinned to the edge";
    EXPECT_NEAR(bar.center().x(), word.center().x(), 1.0) << "centred over the word";
    EXPECT_NEAR(bar.bottom() + 1, word.top() + EditorGeometry::kToolbarOverlap, 1.0)
        << "the host reaches 8 points into the line, the visible bar ends 4 above it";

    // Scrolling carries it with the selection, pinned at the top once the
    // selection is above the view.
    pane.resize(900, 300);
    test::spin(20);
    QScrollBar* scroll = editor()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 5); // in lines
    auto barTop = [&] { return pane.toolbar()->geometry().top() - editor()->viewport()->geometry().top(); };
    scroll->setValue(1);
    test::spin(10);
    const int h = pane.toolbar()->height();
    EXPECT_NEAR(barTop(), std::max<qreal>(editor()->selectionRect().top() - h + 8, 0), 1.0);
    scroll->setValue(scroll->maximum());
    test::spin(10);
    ASSERT_LT(editor()->selectionRect().bottom(), 0) << "the word is above the view now";
    EXPECT_EQ(barTop(), 0);
    EXPECT_TRUE(pane.toolbar()->isVisible());

    select(5, 0);
    test::spin(10);
    EXPECT_FALSE(pane.toolbar()->isVisible());
}

TEST_F(PaneTest, ToolbarCommandsEditTheSelection) {
    selectWord(QStringLiteral("milestone"));
    FloatingMarkdownToolbar* bar = pane.toolbar();
    ASSERT_EQ(bar->buttons().size(), 9);
    QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
    EXPECT_TRUE(session.content().contains(QStringLiteral("**milestone**")));
    EXPECT_EQ(editor()->currentText(), session.content());

    const qsizetype line = session.content().indexOf(QStringLiteral("# Launch plan"));
    select(line, 13);
    const QList<QAction*> headings = bar->headingMenu()->actions();
    ASSERT_EQ(headings.size(), 3);
    EXPECT_EQ(headings[1]->text(), QStringLiteral("Heading 2"));
    headings[1]->trigger();
    EXPECT_TRUE(session.content().contains(QStringLiteral("\n## Launch plan\n")));

    const QStringList tips{
        "Bold (Ctrl+B)",
        "Italic (Ctrl+I)",
        "Inline code (Ctrl+E)",
        "Link (Ctrl+K)",
        "Bullet list (Ctrl+Shift+8)",
        "Numbered list (Ctrl+Shift+7)",
        "Checkbox (Ctrl+Shift+L)",
        "Quote (Ctrl+Shift+.)",
        "Code block (Ctrl+Alt+C)",
    };
    for (int i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(bar->buttons()[i]->toolTip(), tips[i]);
        EXPECT_EQ(bar->buttons()[i]->accessibleName(), tips[i]);
    }
    EXPECT_EQ(bar->headingButton()->toolTip(), QStringLiteral("Heading"));
}

TEST_F(PaneTest, ShortcutsWinOverTheTextFieldsOwnBindings) {
    struct Case {
        QKeyCombination keys;
        const char* word;
        QString expected;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_K, "design", "[design](url)"}, // not "delete to end of line"
        {Qt::CTRL | Qt::Key_E, "editor", "`editor`"},      // not "end of line"
        {Qt::CTRL | Qt::Key_B, "ships", "**ships**"},
        {Qt::CTRL | Qt::Key_I, "Quotes", "*Quotes*"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_8, "Numbered items", "- Numbered items"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_7, "Lists continue", "- 1. Lists continue"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_L, "Keep their", "- [ ] Keep their"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Period, "closes", "> closes"},
        {Qt::CTRL | Qt::ALT | Qt::Key_C, "answer", "```\nanswer\n```"},
        {Qt::CTRL | Qt::ALT | Qt::Key_2, "Notes", "### ## Notes"},
    };
    for (const Case& c : cases) {
        selectWord(QString::fromUtf8(c.word));
        QTest::keyClick(editor(), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_TRUE(session.content().contains(c.expected)) << c.word;
        EXPECT_EQ(editor()->currentText(), session.content()) << c.word;
    }
}

TEST_F(PaneTest, CtrlFFindsInTheTextForwardAndBackAroundTheEnd) {
    // The window's own Ctrl+F (the files search) waits while the text has the keys.
    QAction windowSearch(&pane);
    windowSearch.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    windowSearch.setShortcutContext(Qt::WindowShortcut);
    pane.addAction(&windowSearch);
    QSignalSpy searched(&windowSearch, &QAction::triggered);
    select(0, 0);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(pane.findBar()->isVisible());
    EXPECT_TRUE(pane.findBar()->field()->hasFocus());
    EXPECT_EQ(searched.count(), 0);

    QList<qsizetype> matches;
    const QString lower = session.content().toLower();
    for (qsizetype at = lower.indexOf("note"); at >= 0; at = lower.indexOf("note", at + 1))
        matches << at;
    ASSERT_GE(matches.size(), 3);
    QLineEdit* field = pane.findBar()->field();
    QTest::keyClicks(field, "NOTE");
    // Return and F3 both step from the field, which keeps the keys; the
    // formatting toolbar stays off the matches.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qsizetype at;
    };
    const qsizetype last = matches.size() - 1;
    const Step steps[] = {{Qt::Key_Return, Qt::NoModifier, matches[0]},
                          {Qt::Key_F3, Qt::NoModifier, matches[1]},
                          {Qt::Key_Return, Qt::ShiftModifier, matches[0]},
                          {Qt::Key_F3, Qt::ShiftModifier, matches[last]},
                          {Qt::Key_F3, Qt::NoModifier, matches[0]},
                          {Qt::Key_Return, Qt::ShiftModifier, matches[last]},
                          {Qt::Key_F3, Qt::ShiftModifier, matches[last - 1]}};
    int n = 0;
    for (const Step& step : steps) {
        QTest::keyClick(field, step.key, step.modifiers);
        EXPECT_EQ(editor()->textCursor().selectionStart(), step.at) << "step " << n;
        EXPECT_EQ(editor()->textCursor().selectedText().toLower(), "note") << "step " << n;
        EXPECT_TRUE(field->hasFocus()) << "step " << n;
        EXPECT_FALSE(pane.toolbar()->isVisible()) << "step " << n++;
    }
    // A selection the user makes is one to format again.
    QTest::keyClick(editor(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(pane.toolbar()->isVisible());
    field->clear();
    QTest::keyClicks(field, "zzz");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pane.findBar()->status()->text(), "Not found");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(pane.findBar()->isVisible());
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(searched.count(), 0);
}

// Find brings each match wholly into view, however the paragraphs above
// it are spaced: never cut at the bottom edge, nor above the top.
TEST_F(PaneTest, FindShowsTheWholeMatch) {
    // Short paragraphs of each kind, then one long paragraph of many lines.
    QString note = QStringLiteral("# Far notes\n\n");
    for (int i = 0; i < 30; ++i) {
        note += QStringLiteral("## Section %1\n\n- an item that goes on long enough to wrap in the column of text, "
                               "once or twice, before it ends\n\n> a quote\n\nplain words mark%1 here\n\n")
                    .arg(i);
    }
    for (int i = 30; i < 400; ++i)
        note += QStringLiteral("words of a long paragraph go on with mark%1 in them ").arg(i);
    QFile file(MarkdownEditorSession::pathOf(entry));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(note.toUtf8());
    file.close();
    session.reloadFromDisk();
    ASSERT_TRUE(test::waitUntil([&] { return editor()->currentText() == note && !editor()->isLoading(); }));
    test::spin(20);
    select(0, 0);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = pane.findBar()->field();
    ASSERT_TRUE(field->hasFocus());
    QList<QString> needles = {QStringLiteral("mark7 "), QStringLiteral("mark29 ")};
    for (int i = 40; i < 400; i += 23)
        needles << QStringLiteral("mark%1 ").arg(i);
    needles << QStringLiteral("mark2 ");
    for (const QString& needle : needles) {
        field->selectAll();
        QTest::keyClicks(field, needle);
        QTest::keyClick(field, Qt::Key_Return);
        test::spin(10);
        ASSERT_EQ(editor()->textCursor().selectedText(), needle);
        // The lines the match's highlight covers, with a line's room to
        // spare from each edge (the start of the text is at the top).
        const QRectF match = editor()->selectionRect();
        const QRectF view = editor()->viewport()->rect();
        const qreal room = editor()->cursorRect().height();
        if (editor()->verticalScrollBar()->value() > 0) {
            EXPECT_GE(match.top(), view.top() + room) << needle.toStdString();
        }
        EXPECT_LE(match.bottom(), view.bottom() - room) << needle.toStdString();
    }
}

// A note that is not UTF-8 (here Latin-1) shows its text, what cannot be
// decoded as U+FFFD, read-only with its notice; the file stays as it was.
TEST_F(PaneTest, AnUnreadableFileShowsItsNotice) {
    const FileEntry bad{
        QStringLiteral("bad"), folder, QStringLiteral("bad.md"), QStringLiteral("bad"), {}, 0, 0};
    const QByteArray latin1("# Caf\xe9 menu\r\nsecond line\n");
    QFile file(MarkdownEditorSession::pathOf(bad));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(latin1);
    file.close();
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.selectFile(bad);
    ASSERT_TRUE(loaded.wait(5000));
    test::spin(10);
    EXPECT_TRUE(editor()->isReadOnly());
    EXPECT_EQ(editor()->currentText(), QStringLiteral("# Caf\uFFFD menu\nsecond line\n"));
    EXPECT_TRUE(pane.noticeLabel()->isVisible());
    EXPECT_EQ(pane.noticeLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(pane.noticeLabel()->text().contains(QStringLiteral("read-only")));
    QTest::keyClicks(editor(), QStringLiteral("typed"));
    session.saveNow();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), latin1);
}

// A save that fails says so above the text, with where the words are kept,
// and offers no choice (the write is tried again); once a write goes
// through, the notice goes.
TEST_F(PaneTest, AFailedSaveSaysWhereTheWordsAreKept) {
    bool fail = true;
    session.setWriterForTesting([&fail](const QString& path, const QString& content) {
        if (fail)
            throw Error(QStringLiteral("No space left on device"));
        EditorFile::write(path, content);
    });
    select(session.content().size(), 0);
    QTest::keyClicks(editor(), QStringLiteral("More."));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    test::spin(10);
    const QString copy = folder + QStringLiteral("/plan (unsaved).md");
    EXPECT_TRUE(pane.noticeLabel()->isVisible());
    EXPECT_EQ(pane.noticeLabel()->text(),
              QStringLiteral("This file could not be saved: No space left on device. A copy of your edits is in ") +
                  copy + u'.');
    for (StyledButton* button : pane.findChildren<StyledButton*>()) {
        if (button->text() == QStringLiteral("Keep My Changes") || button->text() == QStringLiteral("Reload from Disk"))
            EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
    }
    EXPECT_FALSE(editor()->isReadOnly()) << "typing goes on";
    fail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    test::spin(10);
    EXPECT_FALSE(pane.noticeLabel()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// The conflict notice's and the find bar's buttons are the program's own,
// like every other button, not the desktop's stock grey ones.
TEST_F(PaneTest, ItsButtonsAreTheProgramsOwn) {
    pane.findBar()->open();
    EXPECT_TRUE(pane.findChildren<QPushButton*>().isEmpty());
    EXPECT_GE(pane.findChildren<StyledButton*>().size(), 5);
}

// The body text is drawn in the body font whatever happens to the font
// around the editor: the application's font installed after the window was
// made, or changed by the desktop, and a switch of the appearance.
TEST_F(PaneTest, TheBodyTextKeepsTheBodyFont) {
    const QFont body = MarkdownTextAttributes::baseFont();
    const QString words = QStringLiteral("ships the");
    const qsizetype at = session.content().indexOf(words);
    ASSERT_GT(at, 0);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setFont(Fonts::system(Fonts::kBodySize + 3));
        Appearance::shared().setScheme(scheme);
        Fonts::installApplicationFont();
        test::spin(20);
        EXPECT_EQ(QFontInfo(editor()->document()->defaultFont()).pixelSize(), QFontInfo(body).pixelSize());
        // The plain words are as wide as in the body font.
        const QTextBlock block = editor()->document()->findBlock(int(at));
        ASSERT_TRUE(block.layout() && block.layout()->lineCount() > 0);
        const QTextLine line = block.layout()->lineForTextPosition(int(at - block.position()));
        const qreal width = line.cursorToX(int(at + words.size() - block.position())) -
                            line.cursorToX(int(at - block.position()));
        EXPECT_NEAR(width, QFontMetricsF(body).horizontalAdvance(words), 1.0);
    }
}

class PaneScreenshot : public PaneTest, public testing::WithParamInterface<ColorScheme> {};

TEST_P(PaneScreenshot, StyledDocumentWithTheToolbar) {
    Appearance::shared().setScheme(GetParam());
    selectWord(QStringLiteral("milestone"));
    ASSERT_TRUE(pane.toolbar()->isVisible());
    save(QStringLiteral("editor-styled-") +
         (GetParam() == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    // The code background follows the appearance.
    const qsizetype code = session.content().indexOf(QStringLiteral("inline code"));
    QTextBlock block = editor()->document()->findBlock(int(code));
    QColor background;
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.start <= code - block.position() && code - block.position() < r.start + r.length)
            background = r.format.background().color();
    EXPECT_EQ(background, GetParam() == ColorScheme::dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 20));
}

INSTANTIATE_TEST_SUITE_P(Appearances, PaneScreenshot, testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const testing::TestParamInfo<ColorScheme>& info) {
                             return info.param == ColorScheme::dark ? "dark" : "light";
                         });

} // namespace
} // namespace vantle
