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
#include <QTextBlock>
#include <QTextDocument>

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
    EXPECT_LT(layout->linesLaidOut() - shown, 2 * pieceLines) << "the screen reader's question laid the line out";
}

} // namespace
