#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"
#include "ui/agents/InlineMarkdown.h"
#include "ui/agents/LazyTextLayout.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"
#include "ui/components/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace vantle;

namespace {

// The view in a shown window of a reply's width, scrolled as the
// transcript scrolls it: a long text grows what scrolls, not the window.
struct Shown {
    explicit Shown(AgentTextView::Style style = AgentTextView::Style::reply) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        view = new AgentTextView(content, style);
        layout->addWidget(view);
        layout->addStretch(1);
        window.setWidgetResizable(true);
        window.setWidget(content);
        window.resize(520, 900);
        window.show();
        QCoreApplication::processEvents();
    }
    QScrollArea window;
    AgentTextView* view = nullptr;
};

// What the document shows: its text, and each piece of it with its look.
QString drawn(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const QTextCharFormat format = piece.charFormat();
            out += QStringLiteral("[%1|w%2 i%3 s%4 m%5 a%6 c%7]")
                       .arg(piece.text())
                       .arg(format.fontWeight())
                       .arg(format.fontItalic())
                       .arg(format.fontStrikeOut())
                       .arg(QFontInfo(format.font()).fixedPitch())
                       .arg(format.anchorHref())
                       .arg(format.foreground().color().name());
        }
        out += QStringLiteral("\u00b6\n");
    }
    return out;
}

// A long reply as agents write it: lines that close what they open, a
// fenced block with a blank line, emphasis over a line break, links.
QString longReply() {
    QString text = QStringLiteral("## Plan\nI'll read the **README** first, then [the guide](https://example.org/g).\n\n");
    for (int i = 1; i <= 60; ++i) {
        text += QStringLiteral("- Step %1: *check* the `set-up` notes and fix what is ~~old~~ out of date.\n").arg(i);
        if (i % 15 == 0)
            text += QStringLiteral("\n```sh\nmake test\n\nmake run\n```\nThat *ran\nwell*.\n\n");
    }
    return text + QStringLiteral("Done.");
}

// Streams `text` into `view` in pieces of `sizes` characters (cycling);
// returns how far back from the end shown the furthest change began.
int stream(AgentTextView* view, const QString& text, std::initializer_list<int> sizes) {
    QTextDocument* document = view->document();
    int lengthBefore = 0;
    int furthestBack = 0;
    const QMetaObject::Connection watch =
        QObject::connect(document, &QTextDocument::contentsChange, [&](int from, int, int) {
            furthestBack = std::max(furthestBack, lengthBefore - from);
        });
    QString sent;
    for (auto size = sizes.begin(); sent.size() < text.size(); size = std::next(size) == sizes.end() ? sizes.begin() : std::next(size)) {
        sent += text.mid(sent.size(), *size);
        lengthBefore = document->characterCount() - 1;
        view->setMarkdown(sent);
        EXPECT_TRUE(test::waitUntil([&] { return view->isDrawn(); }));
    }
    QObject::disconnect(watch);
    return furthestBack;
}

// A streamed reply reaches the document piece by piece: what is settled is
// never taken out and laid out again, only the end where the text grows; and
// what shows at the end is what drawing the whole text at once shows.
TEST(AgentTextView, AStreamedTextIsLaidOutOnlyWhereItGrows) {
    for (const auto style : {AgentTextView::Style::reply, AgentTextView::Style::thought}) {
        const QString text = longReply();
        Shown streamed(style);
        // Never further back than the line (or open fence) being written.
        EXPECT_LT(stream(streamed.view, text, {1, 7, 23, 39, 3}), 120)
            << "the stream laid out again what it had shown";

        Shown whole(style);
        whole.view->setMarkdown(text);
        ASSERT_TRUE(test::waitUntil([&] { return whole.view->isDrawn() && streamed.view->isDrawn(); }));
        EXPECT_EQ(drawn(*streamed.view->document()), drawn(*whole.view->document()));
        ASSERT_TRUE(test::waitUntil([&] { return streamed.view->height() == whole.view->height(); }))
            << streamed.view->height() << " against " << whole.view->height();
    }
}

// What is laid out again as a reply grows stays bounded whatever the reply
// holds: a long code block that has not closed yet, an unmatched "*" or "["
// early on. A long chunk is drawn a few slices a turn.
TEST(AgentTextView, ALongOpenSpanIsNotLaidOutAgainAsItGrows) {
    QString lines;
    for (int i = 0; lines.size() < 12 * InlineMarkdown::kSpanLimit; ++i)
        lines += QStringLiteral("    value_%1 = compute(input, %1);\n").arg(i);
    struct Opening {
        const char* name;
        QString text;
    };
    const Opening openings[] = {
        {"code block", QStringLiteral("Here:\n```cpp\n") + lines + QStringLiteral("```\nDone.")},
        {"unmatched star", QStringLiteral("2*3 is six\n") + lines},
        {"unmatched bracket", QStringLiteral("[see below\n") + lines},
    };
    for (const Opening& opening : openings) {
        Shown streamed;
        EXPECT_LT(stream(streamed.view, opening.text, {400, 900, 150}), InlineMarkdown::kSpanLimit + 200)
            << opening.name << ": the stream laid out again what it had shown";
        Shown whole;
        whole.view->setMarkdown(opening.text);
        ASSERT_TRUE(test::waitUntil([&] { return whole.view->isDrawn(); }));
        EXPECT_EQ(drawn(*streamed.view->document()), drawn(*whole.view->document())) << opening.name;
    }

    // A long chunk at once: drawn over some turns, each slice from where
    // the last one settled.
    QString big = QStringLiteral("```\n");
    while (big.size() < 200'000)
        big += lines;
    Shown shown;
    int furthestBack = 0;
    int lengthBefore = 0;
    QTextDocument* document = shown.view->document();
    QObject::connect(document, &QTextDocument::contentsChange, [&](int from, int, int) {
        furthestBack = std::max(furthestBack, lengthBefore - from);
        lengthBefore = document->characterCount() - 1;
    });
    shown.view->setMarkdown(big);
    EXPECT_FALSE(shown.view->isDrawn()) << "a long chunk held the turn";
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }, 120000));
    EXPECT_LT(furthestBack, 2 * AgentTextView::kSliceLength) << "a slice laid out again what was drawn";
}

// A text that does not continue the one shown (it was replaced, not grown)
// is drawn anew, even when it is longer.
TEST(AgentTextView, ATextThatDoesNotContinueTheShownOneIsDrawnAnew) {
    Shown shown;
    // Its first line is settled: drawn for good as a continuation would keep it.
    shown.view->setMarkdown("Plan: read the *README*\nthen");
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
    shown.view->setMarkdown("Plan: write **the docs** first\nthen the tests");
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
    EXPECT_EQ(shown.view->document()->toPlainText(), "Plan: write the docs first\nthen the tests");
    EXPECT_EQ(shown.view->document()->find("the docs").charFormat().fontWeight(), QFont::Bold);
}

// Line breaks that end the text so far show once text follows them: a reply
// that ends its paragraph before a tool call leaves no blank lines under it.
TEST(AgentTextView, LineBreaksAtTheEndShowOnceTextFollowsThem) {
    Shown shown;
    const auto show = [&](const QString& text) {
        shown.view->setMarkdown(text);
        EXPECT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
        return shown.view->height();
    };
    const int oneLine = show("Step one: the **docs**.");
    EXPECT_EQ(show("Step one: the **docs**.\n\n"), oneLine);
    EXPECT_EQ(shown.view->document()->toPlainText().toStdString(), "Step one: the docs.");
    EXPECT_GT(show("Step one: the **docs**.\n\nStep two.\r\n"), 2 * oneLine);
    EXPECT_EQ(shown.view->document()->toPlainText().toStdString(), "Step one: the docs.\n\nStep two.");
    EXPECT_EQ(shown.view->document()->find("docs").charFormat().fontWeight(), QFont::Bold);
    // All at once, as a reopened panel draws it.
    Shown reopened;
    reopened.view->setMarkdown("Step one: the **docs**.\n\n");
    ASSERT_TRUE(test::waitUntil([&] { return reopened.view->isDrawn(); }));
    EXPECT_EQ(reopened.view->height(), oneLine);
}

// A selection in a reply holds while the reply grows, also where it reaches
// into the end that is drawn again.
TEST(AgentTextView, ASelectionHoldsWhileTheTextGrows) {
    Shown shown;
    shown.view->setMarkdown("First line.\nThe *open part");
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
    // From the settled first line into the open second one.
    QTextCursor selection(shown.view->document());
    selection.setPosition(shown.view->document()->find("line.").selectionStart());
    selection.setPosition(shown.view->document()->find("open").selectionEnd(), QTextCursor::KeepAnchor);
    shown.view->setTextCursor(selection);
    ASSERT_EQ(selection.selectedText(), QString("line.\u2029The *open"));
    const QString selected = shown.view->textCursor().selectedText();
    shown.view->setMarkdown("First line.\nThe *open part goes on");
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
    EXPECT_EQ(shown.view->textCursor().selectedText(), selected);
}

// Links open in the browser on a click, web addresses only; a drag that
// selects text over a link opens nothing; Return on a link opens it too.
TEST(AgentTextView, OpensOnlyWebLinksWhenClicked) {
    QList<QUrl> opened;
    const AgentTextView::LinkOpener previous =
        AgentTextView::setLinkOpener([&](const QUrl& url) { opened.append(url); });
    Shown shown;
    AgentTextView* view = shown.view;
    view->setMarkdown("Read [the docs](https://example.org/docs?a=1) or [plain](http://example.org).\n"
                      "Not these: [a file](file:///etc/passwd) [mail](mailto:a@example.org) "
                      "[script](javascript:alert(1)) [relative](./notes.md) [nohost](https:///x).");
    // The middle of a link's text, on screen.
    auto pointOf = [&](const QString& label) {
        QTextCursor cursor = view->document()->find(label);
        EXPECT_FALSE(cursor.isNull()) << label.toStdString();
        cursor.setPosition((cursor.selectionStart() + cursor.selectionEnd()) / 2);
        return view->cursorRect(cursor).center();
    };
    for (const QString label : {"a file", "mail", "script", "relative", "nohost", "the docs", "plain"})
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(label));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.org/docs?a=1"), QUrl("http://example.org")}));

    // Selecting across a link is no click.
    opened.clear();
    const QPoint from = pointOf("the docs");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(60, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    EXPECT_TRUE(opened.isEmpty());
    // A right click neither.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pointOf("plain"));
    EXPECT_TRUE(opened.isEmpty());

    // The keyboard: the caret in a link, Return.
    QTextCursor caret = view->document()->find("plain");
    caret.setPosition(caret.selectionStart() + 2);
    view->setTextCursor(caret);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://example.org")}));

    EXPECT_TRUE(AgentTextView::opensLink(QUrl("HTTPS://Example.org")));
    EXPECT_FALSE(AgentTextView::opensLink(QUrl("ftp://example.org")));
    AgentTextView::setLinkOpener(previous);
}

} // namespace

namespace {

// Counts the events of one type that reach `target`.
class EventCounter : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type, int& count) : m_type(type), m_count(count) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
    int& m_count;
};

// The document drawn whole by its layout: with a selection over
// [selectFrom, selectTo) and the caret at `caret`.
QImage picture(QTextDocument* document, const QPalette& palette, int selectFrom, int selectTo, int caret) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QSizeF size = layout->documentSize();
    QImage image(int(document->textWidth()), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    context.cursorPosition = caret;
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(document);
    selection.cursor.setPosition(selectFrom);
    selection.cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    selection.format.setBackground(palette.highlight());
    selection.format.setForeground(palette.highlightedText());
    context.selections.append(selection);
    layout->draw(&painter, context);
    return image;
}

// Where each line of each paragraph stands, and what it holds.
QStringList lineGeometry(QTextDocument* document) {
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF box = document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << QStringLiteral("block %1 y %2 line %3: x %4 y %5 h %6 w %7 from %8 length %9")
                         .arg(block.blockNumber())
                         .arg(box.top())
                         .arg(i)
                         .arg(line.x())
                         .arg(line.y())
                         .arg(line.height())
                         .arg(line.naturalTextWidth())
                         .arg(line.textStart())
                         .arg(line.textLength());
        }
    }
    return lines;
}

} // namespace

// A reply is laid out a paragraph at a time, only where it is needed, yet
// once laid out it stands and draws exactly as Qt's own document layout
// draws the same document: line breaks, places, heights, the selection and
// the caret.
TEST(AgentTextView, ALaidOutReplyDrawsAsQtsOwnLayout) {
    const QString url = QStringLiteral("https://example.org/") + QString(120, u'a') + QStringLiteral("/end");
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"inline styles", QStringLiteral("Read the **README** and the *guide*, run `make test`, then ~~skip~~ fix "
                                         "[the docs](https://example.org/docs) until every line of this paragraph "
                                         "wraps at the width of the view at least twice over.\n\nDone.")},
        {"a word wider than the line", QStringLiteral("See ") + url + QStringLiteral(" and then ") + url},
        {"code", QStringLiteral("```cpp\nint main() {\n\treturn compute(input, 42); // ") + QString(90, u'x') +
                     QStringLiteral("\n}\n```\nAfter.")},
        {"blank lines and right to left",
         QStringLiteral("\n\nمرحبا بالعالم، هذا سطر من اليمين\n\nMixed مرحبا text\n\n\n")},
        {"other scripts", QStringLiteral("漢字かなカナ and \u00e9\u0301 \u2014 emoji \U0001F642 end")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        shown.view->setMarkdown(c.text);
        ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }));
        QTextDocument* lazy = shown.view->document();
        ASSERT_TRUE(qobject_cast<LazyTextLayout*>(lazy->documentLayout()));

        // The same document under Qt's own layout, which a document has
        // unless given another.
        std::unique_ptr<QTextDocument> reference(lazy->clone());
        reference->setDocumentMargin(lazy->documentMargin());
        reference->setDefaultFont(lazy->defaultFont());
        reference->setDefaultTextOption(lazy->defaultTextOption());
        reference->setTextWidth(lazy->textWidth());
        ASSERT_GT(lazy->textWidth(), 100);

        EXPECT_EQ(lineGeometry(lazy).join(u'\n').toStdString(), lineGeometry(reference.get()).join(u'\n').toStdString());
        EXPECT_EQ(lazy->size().height(), reference->size().height());
        const int length = lazy->characterCount() - 1;
        const QPalette palette = shown.view->palette();
        EXPECT_TRUE(picture(lazy, palette, length / 4, length / 2, length / 3) ==
                    picture(reference.get(), palette, length / 4, length / 2, length / 3));
    }
}

// A megabyte of reply in one chunk (a long code block) shows its end as
// soon as it is in the document: only the lines in view are laid out, and
// the lines a person scrolls to as they come into view, never the whole
// text.
TEST(AgentTextView, AMegabyteReplyLaysOutOnlyTheLinesThatShow) {
    test::setUpLook(ColorScheme::dark);
    QString code = QStringLiteral("```cpp\n");
    for (int i = 0; code.size() < 1'000'000; ++i)
        code += QStringLiteral("    value_%1 = compute(input, %1);\n").arg(i);
    code += QStringLiteral("```\nThe end.");

    RunTranscriptView transcript;
    transcript.resize(720, 560);
    transcript.show();
    QCoreApplication::processEvents();
    using Item = ACPSessionController::TranscriptItem;
    transcript.setItems({Item{"item-1", Item::Kind::of(Item::Kind::Case::agentText), code, std::nullopt}});
    ASSERT_TRUE(test::waitUntil([&] { return transcript.rows().size() == 1; }));
    AgentTextView* view = transcript.rows().first()->agentText();
    ASSERT_TRUE(view);
    auto* layout = qobject_cast<LazyTextLayout*>(view->document()->documentLayout());
    ASSERT_TRUE(layout);
    const int viewLines = transcript.viewport()->height() / QFontMetrics(Fonts::monospaced(13)).lineSpacing() + 1;

    // The end shows: its last line is laid out, in view.
    const auto endShows = [&] {
        const QTextBlock last = view->document()->lastBlock();
        if (!view->isDrawn() || !layout->isLaidOut(last))
            return false;
        const QRectF box = layout->blockBoundingRect(last);
        const QPoint bottom = view->viewport()->mapTo(transcript.viewport(), box.bottomLeft().toPoint());
        return transcript.viewport()->rect().adjusted(0, 0, 0, 1).contains(bottom);
    };
    // While the chunk goes into the document, a slice a turn, the view
    // follows its growing end: each frame lays out the lines it shows then.
    ASSERT_TRUE(test::waitUntil([&] { return view->isDrawn(); }, 60000));
    const qint64 filled = layout->linesLaidOut();
    ASSERT_GT(view->document()->blockCount(), 20000);
    EXPECT_LT(filled, view->document()->blockCount() / 2) << "the reply was laid out as it went in";
    ASSERT_TRUE(test::waitUntil(endShows, 60000));
    EXPECT_LT(layout->linesLaidOut() - filled, 4 * viewLines) << "the reply was laid out beyond what shows";

    // A right click there opens the menu without looking for a link
    // through every line above.
    const QPoint middle = view->viewport()->mapFrom(transcript.viewport(), transcript.viewport()->rect().center());
    QContextMenuEvent click(QContextMenuEvent::Mouse, middle, view->viewport()->mapToGlobal(middle));
    QApplication::sendEvent(view->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    menu->close();
    EXPECT_LT(layout->linesLaidOut() - filled, 4 * viewLines) << "the menu laid out the text above the click";
    const qint64 atEnd = layout->linesLaidOut();

    // Scrolled to the top, the first lines are laid out as they show.
    transcript.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(test::waitUntil([&] { return layout->isLaidOut(view->document()->firstBlock()); }));
    test::spin(100);
    EXPECT_LT(layout->linesLaidOut() - atEnd, 4 * viewLines) << "scrolling laid out the text between";
}

// A reply's paragraphs that were never in view are laid out as a person
// scrolls to them, and most turn out taller or shorter than their estimate:
// what shows stays where it was, moved only by the scroll, back from the
// end as on from the top.
TEST(AgentTextView, TextScrolledBackToStaysInPlaceAsItIsLaidOut) {
    test::setUpLook(ColorScheme::dark);
    QString prose;
    for (int i = 0; prose.size() < 200'000; ++i) {
        prose += QStringLiteral("Paragraph %1: ").arg(i);
        for (int w = 0; w < 5 + (i * 37) % 60; ++w)
            prose += (w % 9 == 4) ? QStringLiteral("**checked** ") : (w % 7 == 3) ? QStringLiteral("`set-up` ")
                                                                                 : QStringLiteral("words ");
        prose += QStringLiteral("\n\n");
    }
    RunTranscriptView transcript;
    transcript.resize(720, 560);
    transcript.show();
    QCoreApplication::processEvents();
    using Item = ACPSessionController::TranscriptItem;
    transcript.setItems({Item{"item-1", Item::Kind::of(Item::Kind::Case::agentText), prose, std::nullopt}});
    ASSERT_TRUE(test::waitUntil([&] { return transcript.rows().size() == 1; }));
    AgentTextView* view = transcript.rows().first()->agentText();
    ASSERT_TRUE(test::waitUntil([&] { return view->isDrawn(); }, 60000));
    // Painted where it shows now, and what that laid out told and placed.
    const LazyTextLayout* layout = view->textLayout();
    int paints = 0;
    EventCounter painting(view->viewport(), QEvent::Paint, paints);
    const auto settle = [&] {
        paints = 0;
        view->viewport()->update();
        ASSERT_TRUE(test::waitUntil([&] { return paints > 0 && !layout->hasHeightsToAnnounce(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::waitUntil([&] { return !layout->hasHeightsToAnnounce(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();

    // Where the line at the viewport's middle stands in it.
    const QPoint middle(40, transcript.viewport()->height() / 2);
    const auto lineTop = [&](int position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        return view->viewport()->mapTo(transcript.viewport(), view->cursorRect(cursor).topLeft()).y();
    };
    int moved = 0;
    const auto scrollBy = [&](int by) {
        for (int step = 0; step < 20; ++step) {
            const int position =
                view->cursorForPosition(view->viewport()->mapFrom(transcript.viewport(), middle)).position();
            const int before = lineTop(position);
            transcript.verticalScrollBar()->setValue(transcript.verticalScrollBar()->value() + by);
            settle();
            const int after = lineTop(position);
            if (before - after != by) {
                ++moved;
                ADD_FAILURE() << "step " << step << ": the line moved " << before - after << " px for a scroll of "
                              << by;
            }
        }
    };
    scrollBy(-150);
    // From the top, which the view jumps to, on into text not laid out.
    transcript.verticalScrollBar()->setValue(0);
    settle();
    scrollBy(150);
    EXPECT_EQ(moved, 0);
}

// A selection dragged from a paragraph that shows into ones never laid out,
// whose estimates are too tall (narrow letters), ends in the paragraph that
// lies under the pointer once laid out, wherever the pointer stops.
TEST(AgentTextView, ASelectionDraggedIntoParagraphsNotLaidOutEndsUnderThePointer) {
    test::setUpLook(ColorScheme::dark);
    QString narrow;
    for (int paragraph = 0; paragraph < 300; ++paragraph)
        narrow += QStringLiteral("%1 ").arg(paragraph) + QStringLiteral("il ").repeated(100) + QStringLiteral("\n\n");
    Shown shown;
    shown.view->setMarkdown(narrow);
    ASSERT_TRUE(test::waitUntil([&] { return shown.view->isDrawn(); }, 60000));
    QCoreApplication::processEvents();
    LazyTextLayout* layout = shown.view->textLayout();
    QWidget* viewport = shown.view->viewport();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // What shows is laid out, not what lies below it.
    ASSERT_FALSE(layout->isLaidOut(shown.view->document()->findBlockByNumber(80)));
    // Each drag goes further down, past what the last one laid out.
    for (const int y : {2100, 2650, 3333, 4170, 5020, 6404}) {
        SCOPED_TRACE(y);
        // A press inside the last selection would drag it, not select.
        shown.view->setTextCursor(QTextCursor(shown.view->document()));
        send(QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(40, y), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(40, y), Qt::NoButton);
        const QTextCursor selection = shown.view->textCursor();
        ASSERT_TRUE(selection.hasSelection());
        const QTextBlock end = shown.view->document()->findBlock(selection.position());
        const QRectF box = layout->blockBoundingRect(end);
        EXPECT_TRUE(box.top() <= y && y < box.bottom() + 1)
            << "the selection ended in paragraph " << end.blockNumber() << " at " << box.top() << "-" << box.bottom();
    }
}
