#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"

#include <QScrollBar>

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;
using Kind = Item::Kind;
using Case = Kind::Case;

// A long run: replies, thoughts and tool calls (whose ids come again).
QList<Item> longRun(int count) {
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            items.append({QString("item-%1").arg(i), Kind::of(Case::agentText),
                          QString("Reply %1 with *some* `code` and more words.").arg(i), std::nullopt});
            break;
        case 1:
            items.append({QString("item-%1").arg(i), Kind::of(Case::thought), QString("Thinking %1").arg(i),
                          std::nullopt});
            break;
        default:
            items.append({QString("tool-t%1").arg(i % 7), Kind::toolCall("completed"), "Read README.md",
                          QString("README.md")});
        }
    }
    return items;
}

// The transcript in a shown window of the panel's width.
class RunTranscriptViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        view.resize(720, 500);
        view.show();
    }
    RunTranscriptView view;
};

// A long transcript opens at its end: only the last rows are made, while the
// transcript may go on changing; earlier rows come as the person scrolls up
// to them, and the row they read stays where it is on screen.
TEST_F(RunTranscriptViewTest, ALongTranscriptOpensAtItsEndAndMakesEarlierRowsOnTheWayUp) {
    QList<Item> items = longRun(300);

    view.setItems(items);
    ASSERT_EQ(view.rows().size(), RunTranscriptView::kFirstRows);
    EXPECT_FALSE(view.isComplete());
    EXPECT_EQ(view.rows().last()->item(), items.last());
    EXPECT_EQ(view.rows().first()->item(), items[items.size() - RunTranscriptView::kFirstRows]);

    // The run goes on meanwhile: the last reply grows, an item comes.
    items.last().text += " More.";
    items.append({"item-new", Kind::of(Case::agentText), "The end.", std::nullopt});
    view.setItems(items);
    EXPECT_EQ(view.rows().last()->item(), items.last());
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
        << bar->value() << " of " << bar->maximum();
    test::spin(200);
    EXPECT_EQ(view.rows().size(), RunTranscriptView::kFirstRows + 1) << "rows made that nobody looked at";

    // Scrolling up to the top: earlier rows are made above the one read,
    // until the view is a screen away from the top again.
    auto settled = [&] {
        qsizetype rows = -1;
        int height = -1;
        for (int quiet = 0; quiet < 15; test::spin(10)) {
            quiet = rows == view.rows().size() && height == view.widget()->height() ? quiet + 1 : 0;
            rows = view.rows().size();
            height = view.widget()->height();
        }
    };
    while (!view.isComplete()) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        TranscriptRow* read = view.rows().first();
        const int shownAt = read->mapTo(view.viewport(), QPoint()).y();
        const qsizetype before = view.rows().size();
        settled();
        ASSERT_GT(view.rows().size(), before);
        EXPECT_EQ(read->mapTo(view.viewport(), QPoint()).y(), shownAt) << "the row read moved";
        EXPECT_TRUE(view.isComplete() || bar->value() >= view.viewport()->height());
    }
    ASSERT_EQ(view.rows().size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        ASSERT_EQ(view.rows()[i]->item(), items[i]) << i;

    // A new start empties the transcript: the rows go.
    view.setItems({});
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.placeholder()->isVisible());
}

// A flood of items in one go (an agent's long run arriving at once) is made
// like a transcript that opens: its last rows only, not hundreds at once.
TEST_F(RunTranscriptViewTest, AFloodOfItemsMakesOnlyTheLastRows) {
    QList<Item> items = longRun(300);
    view.setItems(items.mid(0, 5));
    ASSERT_EQ(view.rows().size(), 5);
    view.setItems(items);
    ASSERT_EQ(view.rows().size(), RunTranscriptView::kFirstRows);
    EXPECT_EQ(view.rows().last()->item(), items.last());
    EXPECT_FALSE(view.isComplete());
    // A few more go on from there.
    items.append({"item-more", Kind::of(Case::info), "Done.", std::nullopt});
    view.setItems(items);
    EXPECT_EQ(view.rows().size(), RunTranscriptView::kFirstRows + 1);
    EXPECT_EQ(view.rows().last()->item(), items.last());
}

// A reply that grows a line a frame keeps its newest line in view: the
// scroll to the end runs on to the new end rather than starting again each
// frame (in its slow start, ever further behind).
TEST_F(RunTranscriptViewTest, AStreamedReplyKeepsItsNewestLineInView) {
    QList<Item> items{{"item-1", Kind::of(Case::agentText), "Plan:", std::nullopt}};
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    int farthest = 0;
    for (int line = 1; line <= 90; ++line) {
        items.last().text += QString("\n- step %1 of the plan").arg(line);
        view.setItems(items);
        test::spin(16);
        if (line > 40)
            farthest = std::max(farthest, bar->maximum() - bar->value());
    }
    EXPECT_LT(farthest, view.viewport()->height() / 2) << "the view fell behind the reply";
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }, 2000));
}

} // namespace
