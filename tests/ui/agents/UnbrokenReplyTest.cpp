#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"
#include "ui/agents/InlineMarkdown.h"
#include "ui/agents/LazyTextLayout.h"
#include "ui/agents/ParagraphPieces.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;

// Chunk `i` of a reply that never breaks its line: about 50 characters of
// words with inline markdown, its marker at its end.
QString chunk(int i) {
    static const char* const words[] = {"Reading", "the", "*card*", "and", "`notes`", "then", "**fixing**", "docs"};
    QString text;
    for (int w = 0; w < 5; ++w)
        text += QString::fromLatin1(words[(i * 5 + w) % 8]) + u' ';
    return text + QStringLiteral("\u00ab%1\u00bb ").arg(i);
}

// A reply streamed into the transcript the way the session hands it over:
// the item's text grows and the transcript is told, once a batch.
class UnbrokenReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        transcript.resize(720, 560);
        transcript.show();
        QCoreApplication::processEvents();
    }

    void show(const QString& text) {
        transcript.setItems({Item{"item-1", Item::Kind::of(Item::Kind::Case::agentText), text, std::nullopt}});
    }
    AgentTextView* reply() const {
        return transcript.rows().isEmpty() ? nullptr : transcript.rows().last()->agentText();
    }
    // The reply's last line is laid out and in view.
    bool endShows() const {
        AgentTextView* view = reply();
        if (!view || !view->isDrawn())
            return false;
        const QTextBlock last = view->document()->lastBlock();
        if (!view->textLayout()->isLaidOut(last))
            return false;
        const QRectF box = view->textLayout()->blockBoundingRect(last);
        const QPoint bottom = view->viewport()->mapTo(transcript.viewport(), box.bottomLeft().toPoint());
        return transcript.viewport()->rect().adjusted(0, 0, 0, 1).contains(bottom);
    }

    RunTranscriptView transcript;
};

// A paragraph that only grows is laid out only where it grows and where it
// shows: each batch lays out a bounded number of lines however long the
// paragraph already is, and the view follows its end. Cut into the same
// pieces as the whole text drawn at once, it copies as one paragraph.
TEST_F(UnbrokenReplyTest, AParagraphThatOnlyGrowsIsLaidOutOnlyAtItsEnd) {
    constexpr int kChunks = 1500;
    constexpr int kBatch = 25;
    QString text;
    qint64 most = 0;
    int mostAt = 0;
    // How far back from its end the document was changed: what was read
    // and put in again.
    int furthestBack = 0;
    int lengthBefore = 0;
    QMetaObject::Connection watch;
    for (int i = 0; i < kChunks; ++i) {
        text += chunk(i);
        if ((i + 1) % kBatch != 0)
            continue;
        if (reply() && !watch) {
            QTextDocument* document = reply()->document();
            watch = QObject::connect(document, &QTextDocument::contentsChange, [&, document](int from, int, int) {
                furthestBack = std::max(furthestBack, lengthBefore - from);
                lengthBefore = document->characterCount() - 1;
            });
            lengthBefore = document->characterCount() - 1;
        }
        const qint64 before = reply() ? reply()->textLayout()->linesLaidOut() : 0;
        show(text);
        ASSERT_TRUE(test::waitUntil([&] { return endShows(); })) << "the end never showed at chunk " << i;
        const qint64 laid = reply()->textLayout()->linesLaidOut() - before;
        if (laid > most) {
            most = laid;
            mostAt = i;
        }
    }
    // A piece is some 25 lines at this width; a batch lays out the piece it
    // grows and the one it starts, and what it scrolls into view.
    EXPECT_LT(most, 120) << "a batch at chunk " << mostAt << " laid out " << most << " lines";
    EXPECT_LT(furthestBack, InlineMarkdown::kSpanLimit) << "a batch put in again what was drawn";
    QObject::disconnect(watch);
    AgentTextView* streamed = reply();
    EXPECT_GT(streamed->document()->blockCount(), text.size() / ParagraphPieces::kLength);

    // Drawn at once, the same text is cut at the same places.
    AgentTextView whole(nullptr);
    whole.resize(streamed->size());
    whole.show();
    whole.setMarkdown(text);
    ASSERT_TRUE(test::waitUntil([&] { return whole.isDrawn(); }, 60000));
    ASSERT_EQ(whole.document()->blockCount(), streamed->document()->blockCount());
    for (QTextBlock a = whole.document()->begin(), b = streamed->document()->begin(); a.isValid();
         a = a.next(), b = b.next())
        ASSERT_EQ(a.text(), b.text()) << "piece " << a.blockNumber();

    // Copied, the pieces are one paragraph again: the reply as it reads.
    streamed->selectAll();
    streamed->copy();
    const QString plain = InlineMarkdown::plainText(InlineMarkdown::parse(text)).trimmed();
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), plain);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->html().count(QStringLiteral("<p ")), 1) << "the copy has cuts";
}

// A long paragraph is cut where the text before the cut says, however the
// text comes in; its own line breaks stay paragraphs, never pieces, and
// what is copied is the text as it was given.
TEST(ParagraphPieces, CutsOnlyLongParagraphsAndTheSameWayInParts) {
    const QString text = QStringLiteral("x").repeated(5000) + QStringLiteral("\r\nshort\n") +
                         QStringLiteral("words and words ").repeated(300) + QStringLiteral("\u00e9\U0001F600").repeated(900);
    QTextDocument whole;
    QTextCursor at(&whole);
    ParagraphPieces::insert(at, text, QTextCharFormat());
    QTextDocument parts;
    QTextCursor inParts(&parts);
    for (qsizetype from = 0, size = 1; from < text.size(); from += size, size = size * 3 % 997 + 1)
        ParagraphPieces::insert(inParts, QStringView(text).sliced(from, std::min(size, text.size() - from)),
                                QTextCharFormat());
    ASSERT_EQ(parts.blockCount(), whole.blockCount());
    int paragraphs = 1;
    for (QTextBlock a = whole.begin(), b = parts.begin(); a.isValid(); a = a.next(), b = b.next()) {
        ASSERT_EQ(a.text(), b.text()) << a.blockNumber();
        ASSERT_EQ(ParagraphPieces::continues(a), ParagraphPieces::continues(b)) << a.blockNumber();
        EXPECT_LE(a.length() - 1, ParagraphPieces::kLength + 1);
        EXPECT_FALSE(a.text().endsWith(QChar(0xD83D))) << "a piece ends inside a character";
        paragraphs += a.blockNumber() > 0 && !ParagraphPieces::continues(a);
    }
    EXPECT_EQ(paragraphs, 3);
    QTextCursor all(&whole);
    all.select(QTextCursor::Document);
    QString given = text;
    given.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(ParagraphPieces::selectedText(all), given);
}

// One line of a megabyte with no break at all, in one chunk: its end shows
// with only the lines in view laid out, and a screen reader asking where its
// last characters are lays out no more than their piece.
TEST_F(UnbrokenReplyTest, AMegabyteLineWithNoBreakShowsItsEndLayingOutWhatShows) {
    QString line;
    for (int i = 0; line.size() < 1'000'000; ++i)
        line += QStringLiteral("value_%1=compute(input,%1);").arg(i);
    line += QStringLiteral("\u00abend\u00bb");
    show(line);
    // Put in the document a slice at a time, as the view follows its end:
    // each frame lays out the piece then at the end, not the line.
    ASSERT_TRUE(test::waitUntil([&] { return transcript.rows().size() == 1 && reply()->isDrawn(); }, 120000));
    LazyTextLayout* layout = reply()->textLayout();
    const int pieceLines = ParagraphPieces::kLength * reply()->fontMetrics().averageCharWidth() / reply()->width() + 2;
    const qint64 slices = line.size() / AgentTextView::kSliceLength + 1;
    const qint64 filled = layout->linesLaidOut();
    EXPECT_LT(filled, 2 * pieceLines * slices) << "slices laid out the line above the end";
    const int viewLines = transcript.viewport()->height() / reply()->fontMetrics().lineSpacing() + 1;
    ASSERT_TRUE(test::waitUntil([&] { return endShows(); }, 60000));
    EXPECT_LT(layout->linesLaidOut() - filled, 4 * viewLines + 2 * pieceLines) << "the end was laid out beyond what shows";

    const qint64 shown = layout->linesLaidOut();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(reply());
    ASSERT_TRUE(accessible && accessible->textInterface());
    const int count = accessible->textInterface()->characterCount();
    EXPECT_GT(count, 1'000'000);
    // The text anywhere, and where the characters that show stand; asking
    // where one that does not show stands lays nothing out.
    EXPECT_EQ(accessible->textInterface()->text(count - 5, count), QStringLiteral("\u00abend\u00bb"));
    EXPECT_EQ(accessible->textInterface()->text(count / 2, count / 2 + 40).size(), 40);
    EXPECT_GT(accessible->textInterface()->characterRect(count - 1).height(), 0);
    accessible->textInterface()->characterRect(count / 2);
    // A piece laid out may take the one before it along, where it goes on,
    // and place the one after it again: a few pieces, never the line.
    EXPECT_LT(layout->linesLaidOut() - shown, 3 * pieceLines) << "the screen reader's question laid the line out";
}

// The text on each line of `view`'s first paragraph as it shows, a line a
// piece goes on on read as one: where a line stands is what joins it.
QStringList shownLines(QTextDocument* document) {
    QStringList lines;
    qreal lastTop = -1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockNumber() > 0 && !ParagraphPieces::continues(block))
            break;
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = layout->position().y() + line.y();
            const QString text = block.text().mid(line.textStart(), line.textLength());
            if (!lines.isEmpty() && std::abs(top - lastTop) < 0.5)
                lines.last() += text;
            else
                lines.append(text);
            lastTop = top;
        }
    }
    return lines;
}

// The text on each line of `text` laid out as one paragraph in `font`, and
// the height of those lines.
std::pair<QStringList, qreal> wrappedAsOne(const QString& text, const QFont& font, const QTextOption& option,
                                           qreal width) {
    QTextLayout whole(text, font);
    whole.setTextOption(option);
    QStringList lines;
    qreal height = 0;
    whole.beginLayout();
    for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
        height += std::ceil(line.height());
    }
    whole.endLayout();
    return {lines, height};
}

// A paragraph of some 4,000 characters, three pieces, streamed into a view
// of a fixed width in chunks of `sizes` characters (cycling), or at once.
struct Streamed {
    Streamed(const QString& paragraph, std::initializer_list<int> sizes) {
        view.resize(520, 400);
        view.show();
        QCoreApplication::processEvents();
        QString sent;
        for (auto size = sizes.begin(); sent.size() < paragraph.size();
             size = std::next(size) == sizes.end() ? sizes.begin() : std::next(size)) {
            sent += paragraph.mid(sent.size(), *size);
            view.setMarkdown(sent);
            EXPECT_TRUE(test::waitUntil([&] { return view.isDrawn(); }));
        }
        QCoreApplication::processEvents();
    }
    AgentTextView view{nullptr};
};

} // namespace

// A paragraph kept in pieces wraps as one: every line shows what one layout
// of the whole paragraph at the view's width puts on it, with no line cut
// short where a piece ends, and the paragraph is as tall as those lines.
TEST(UnbrokenReplySeams, APieceGoesOnOnTheLastLineOfThePieceBefore) {
    test::setUpLook(ColorScheme::dark);
    QString prose;
    for (int i = 0; prose.size() < 4000; ++i)
        prose += QStringLiteral("word%1 and some more text to wrap, ").arg(i * 7 % 1000);
    QString uneven;
    for (int i = 0; uneven.size() < 4000; ++i)
        uneven += QString(1 + i * 13 % 23, QChar(u'a' + i % 26)) + u' ';
    struct Case {
        const char* name;
        QString text;
        std::initializer_list<int> sizes;
    };
    const Case cases[] = {
        {"prose streamed in chunks", prose, {37, 101, 13, 250}},
        {"prose drawn at once", prose, {100000}},
        {"words of many lengths streamed", uneven, {61, 7, 333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Streamed streamed(c.text, c.sizes);
        AgentTextView& view = streamed.view;
        ASSERT_EQ(view.document()->blockCount(), 3) << "not three pieces";

        QString paragraph;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            paragraph += block.text();
        EXPECT_EQ(paragraph, c.text);
        const auto [expected, height] = wrappedAsOne(paragraph, view.document()->firstBlock().charFormat().font(),
                                                     view.document()->defaultTextOption(), view.document()->textWidth());
        ASSERT_GT(expected.size(), 10);
        EXPECT_EQ(shownLines(view.document()).join(u'|').toStdString(), expected.join(u'|').toStdString());
        EXPECT_EQ(view.document()->size().height(), height);
    }
}

// On a line a piece goes on on, a click right of where the piece before
// ends lands in the piece that goes on, at the character clicked; and a
// selection dragged across where one piece ends copies the text unbroken.
TEST(UnbrokenReplySeams, AClickAndASelectionOnASharedLineTakeTheCharactersThere) {
    test::setUpLook(ColorScheme::dark);
    QString prose;
    for (int i = 0; prose.size() < 4000; ++i)
        prose += QStringLiteral("word%1 and some more text to wrap, ").arg(i * 7 % 1000);
    Streamed streamed(prose, {41, 97});
    AgentTextView& view = streamed.view;
    QTextDocument* document = view.document();
    ASSERT_EQ(document->blockCount(), 3);
    int shared = 0;
    for (const QTextBlock& piece : {document->findBlockByNumber(1), document->findBlockByNumber(2)}) {
        SCOPED_TRACE(piece.blockNumber());
        const QTextBlock before = piece.previous();
        view.textLayout()->blockBoundingRect(piece);
        const QTextLine first = piece.layout()->lineAt(0);
        const QTextLine last = before.layout()->lineAt(before.layout()->lineCount() - 1);
        // The line before may be full: the piece starts a line of its own.
        if (first.x() == 0)
            continue;
        ++shared;
        ASSERT_GT(first.textLength(), 6);
        const qreal y = piece.layout()->position().y() + first.y() + first.height() / 2;
        ASSERT_NEAR(before.layout()->position().y() + last.y() + last.height() / 2, y, 0.5);

        QWidget* viewport = view.viewport();
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        // Just left of the piece's fifth character: the caret goes before it.
        const QPointF fifth(first.cursorToX(4) + 1, y);
        send(QEvent::MouseButtonPress, fifth, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, fifth, Qt::NoButton);
        EXPECT_EQ(view.textCursor().position(), piece.position() + 4);

        // From the third character of the last line before the cut to the
        // piece's fifth.
        const int from = before.position() + last.textStart() + 2;
        const QPointF third(last.cursorToX(last.textStart() + 2) + 1, y);
        view.setTextCursor(QTextCursor(document));
        send(QEvent::MouseButtonPress, third, Qt::LeftButton);
        send(QEvent::MouseMove, fifth, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, fifth, Qt::NoButton);
        ASSERT_EQ(view.textCursor().selectionStart(), from);
        ASSERT_EQ(view.textCursor().selectionEnd(), piece.position() + 4);
        view.copy();
        // Characters of the document before the cuts: one per cut.
        const int at = from - piece.blockNumber() + 1;
        EXPECT_EQ(QApplication::clipboard()->text(), prose.mid(at, piece.position() + 4 - from - 1));

        // Selected up to the cut (with or without its end of piece), the
        // shared line is marked only left of it; selected on, right of it
        // too.
        const QPoint rightOfCut(int(first.x()) + 2, int(piece.layout()->position().y() + first.y()) + 1);
        for (const int end : {piece.position() - 1, piece.position(), piece.position() + 4}) {
            QTextCursor selection(document);
            selection.setPosition(before.position());
            selection.setPosition(end, QTextCursor::KeepAnchor);
            QAbstractTextDocumentLayout::PaintContext context;
            QTextCharFormat marked;
            marked.setBackground(Qt::red);
            context.selections.append({selection, marked});
            QImage image(view.viewport()->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            document->documentLayout()->draw(&painter, context);
            painter.end();
            EXPECT_EQ(image.pixelColor(rightOfCut) == QColor(Qt::red), end > piece.position()) << "selected to " << end;
        }
    }
    EXPECT_GT(shared, 0) << "no piece goes on on the line before";
}

// A piece hit far into a long paragraph is placed after the piece before
// it alone, not after the whole paragraph, and one only asked where it
// stands is laid out alone; once the pieces before are laid out, those
// placed without them move to where they go on.
TEST(UnbrokenReplySeams, PiecesLaidOutOutOfOrderEndAsOne) {
    QString prose;
    for (int i = 0; prose.size() < 20000; ++i)
        prose += QStringLiteral("item%1 goes on and on, ").arg(i * 11 % 997);
    QTextDocument document;
    QTextCursor at(&document);
    ParagraphPieces::insert(at, prose, QTextCharFormat());
    ASSERT_GT(document.blockCount(), 10);
    // Given the layout once the text is in: nothing is laid out yet.
    auto* layout = new LazyTextLayout(&document);
    document.setDocumentLayout(layout);
    document.setTextWidth(430);

    // Asked where it stands, a piece is laid out alone; hit, after the one
    // before it.
    const QRectF eighth = layout->blockBoundingRect(document.findBlockByNumber(8));
    EXPECT_FALSE(layout->isLaidOut(document.findBlockByNumber(7))) << "a question laid out more than its piece";
    layout->hitTest(eighth.center(), Qt::FuzzyHit);
    EXPECT_TRUE(layout->isLaidOut(document.findBlockByNumber(7)));
    EXPECT_FALSE(layout->isLaidOut(document.findBlockByNumber(6))) << "the paragraph was laid out to place a piece";
    for (const int number : {5, 3, 4, 10, 6, 9})
        layout->blockBoundingRect(document.findBlockByNumber(number));

    const auto [expected, height] =
        wrappedAsOne(prose, document.defaultFont(), document.defaultTextOption(), document.textWidth());
    EXPECT_EQ(shownLines(&document).join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_EQ(document.size().height(), height);
}
