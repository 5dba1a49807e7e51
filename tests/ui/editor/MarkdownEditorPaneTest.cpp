// The editor pane in a plain window: a file of the index opened through the
// session, the floating toolbar over a selection, the keyboard commands, and
// screenshots of a styled document in both appearances.
#include "MarkdownEditorPaneFixture.h"
#include "support/SettledGrab.h"

#include <QDir>
#include <QMenu>
#include <QPainter>

namespace vantle {
namespace {

using namespace vantle::test;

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
        {Qt::CTRL | Qt::SHIFT | Qt::Key_8, "Draft the press", "- Draft the press"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_7, "Confirm the catering", "- 1. Confirm the catering"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_L, "Post the", "- [ ] Post the"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Period, "closes", "> closes"},
        {Qt::CTRL | Qt::ALT | Qt::Key_C, "publish", "```\npublish\n```"},
        {Qt::CTRL | Qt::ALT | Qt::Key_2, "Notes", "### ## Notes"},
    };
    for (const Case& c : cases) {
        selectWord(QString::fromUtf8(c.word));
        QTest::keyClick(editor(), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_TRUE(session.content().contains(c.expected)) << c.word;
        EXPECT_EQ(editor()->currentText(), session.content()) << c.word;
    }
}

// Ctrl+F belongs to the window (the files' search) also while the text has
// the keys; the find panel opens with a key of its own.
TEST_F(PaneTest, TheFindKeyFindsInTheTextForwardAndBackAroundTheEnd) {
    QAction windowSearch(&pane);
    windowSearch.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    windowSearch.setShortcutContext(Qt::WindowShortcut);
    pane.addAction(&windowSearch);
    QSignalSpy searched(&windowSearch, &QAction::triggered);
    select(0, 0);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(searched.count(), 1);
    EXPECT_FALSE(pane.findBar()->isVisible());
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(pane.findBar()->isVisible());
    EXPECT_TRUE(pane.findBar()->field()->hasFocus());
    EXPECT_EQ(searched.count(), 1);
    EXPECT_EQ(editor()->currentText(), session.content()) << "the find key typed into the text";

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
    EXPECT_EQ(searched.count(), 1);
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
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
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

// The toolbar's heading menu, open under its button over the selected
// heading: pictured with the page it covers.
TEST_P(PaneScreenshot, HeadingMenuOpensUnderItsButton) {
    Appearance::shared().setScheme(GetParam());
    const qsizetype line = session.content().indexOf(QStringLiteral("# Launch plan"));
    ASSERT_GE(line, 0);
    select(line, 13);
    FloatingMarkdownToolbar* bar = pane.toolbar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    QWidget* button = bar->headingButton();
    QMenu* menu = bar->headingMenu();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Heading 1", "Heading 2", "Heading 3"}));
    EXPECT_GE(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y() - 1);
    const QImage shownMenu = test::settledGrab(*menu);
    const QImage shownPane = pane.grab().toImage();
    const QRect menuRect(pane.mapFromGlobal(menu->pos()), shownMenu.size());
    const QRect whole = QRect(QPoint(0, 0), shownPane.size()).united(menuRect);
    QImage image(whole.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(-whole.topLeft(), shownPane);
    painter.drawImage(menuRect.topLeft() - whole.topLeft(), shownMenu);
    painter.end();
    menu->hide();
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("editor-heading-menu-") +
                           (GetParam() == ColorScheme::dark ? QStringLiteral("dark.png") : QStringLiteral("light.png"))));
}

INSTANTIATE_TEST_SUITE_P(Appearances, PaneScreenshot, testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const testing::TestParamInfo<ColorScheme>& info) {
                             return info.param == ColorScheme::dark ? "dark" : "light";
                         });

} // namespace
} // namespace vantle
