// The card inspector's activity feed over a long history, on screen: rows
// are drawn, not made of widgets; only the rows in view are worded and drawn;
// rows that wrap are as tall as their words; readers see every row.
#include "InspectorGuiFixture.h"

#include "model/DatabaseManager.h"
#include "ui/board/ActivityFeedView.h"
#include "ui/board/ActivityRows.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "support/SettledGrab.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>

using namespace vantle;
using namespace vantle::test;

namespace {

class ActivityFeed : public InspectorGui {
public:
    static constexpr int kMoves = 1500;
    // The file linked halfway, whose sentence takes two lines.
    static constexpr int kLinkedAt = kMoves / 2;

    // A card worked on all hour, `kMoves` events, the newest 2 seconds ago:
    // moved on by Claude and by the user, with notes linked on the way;
    // halfway Claude linked a file with a long name.
    void cardMovedAllHour() {
        Card card = makeCard("LONG", thisWeek);
        card.title = QStringLiteral("Fix the export of notes saved on Windows");
        card.createdAt = now - 3599;
        db().insertCard(card);
        struct Step {
            const char* kind;
            const char* actor;
            const char* detail;
        };
        static const Step steps[] = {
            {"moved", "claude", "In Progress"},   {"file_linked", "claude", "export-line-endings.md"},
            {"moved", "user", "This Week"},       {"moved", "claude", "In Progress"},
            {"file_linked", "user", "windows-test-notes.md"}, {"moved", "user", "Done"},
            {"moved", "user", "In Progress"},     {"file_linked", "claude", "writer-review.md"},
        };
        db().dbQueue().write([&](db::Connection& conn) {
            for (int i = 0; i < kMoves; ++i) {
                const Step& step = steps[i % std::size(steps)];
                const bool longName = i == kLinkedAt;
                conn.execute(
                    QStringLiteral("INSERT INTO card_events (id, cardId, kind, actor, detail, createdAt) "
                                   "VALUES (?, 'LONG', ?, ?, ?, ?)"),
                    {QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0')),
                     longName ? QStringLiteral("file_linked") : QString::fromLatin1(step.kind),
                     longName ? QStringLiteral("claude") : QString::fromLatin1(step.actor),
                     longName ? QStringLiteral("quarterly-planning-notes-for-the-pricing-and-packaging-"
                                               "review-with-legal-and-finance.md")
                              : QString::fromLatin1(step.detail),
                     now - 3500 + (3498.0 * i) / (kMoves - 1)});
            }
        });
        reloadNow();
    }

    ActivityFeedView* feed(CardDetailInspector& view) {
        return qobject_cast<ActivityFeedView*>(view.activitySection());
    }

    void scrollTo(CardDetailInspector& view, bool end) {
        QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(end ? bar->maximum() : 0);
        QApplication::processEvents(); // drawn
    }
};

TEST_F(ActivityFeed, ALongHistoryIsDrawnRowByRowOnlyWhereInView) {
    cardMovedAllHour();
    CardDetailInspector& view = showInspector("LONG");
    ActivityFeedView* activity = feed(view);
    ASSERT_TRUE(activity && activity->isVisible());
    ActivityRows* rows = activity->rows();
    // The made-up creation first, then every stored event.
    ASSERT_EQ(rows->rowCount(), kMoves + 1);
    EXPECT_EQ(rows->sentence(0), "You created this");
    EXPECT_EQ(rows->sentence(1), "Claude moved this to In Progress");
    // The heading and the drawn rows: no widget per row.
    EXPECT_EQ(activity->findChildren<QWidget*>().size(), 2);

    // At the top of the feed, only its first rows are in view and worded.
    const auto [first, end] = rows->rowsInView();
    EXPECT_EQ(first, 0);
    EXPECT_GT(end, 3);
    EXPECT_LT(end, 40);
    EXPECT_EQ(activity->times().size(), end - first);
    EXPECT_EQ(activity->times().first(), "59 min. ago");
    EXPECT_EQ(rows->sentence(3), "You moved this to This Week");
    // Both pictures once laid out and still: at once, the title's editor
    // still stood as tall as before its width was known.
    const QImage dark = test::settledGrab(*host);
    save(dark, "inspector-long-history-dark");
    Appearance::shared().setScheme(ColorScheme::light);
    const QImage light = test::settledGrab(*host);
    EXPECT_NE(light, dark) << "the feed kept its dark look";
    save(light, "inspector-long-history-light");
    Appearance::shared().setScheme(ColorScheme::dark);

    // The newest rows, once scrolled to, read as now.
    scrollTo(view, true);
    EXPECT_EQ(rows->rowsInView().second, rows->rowCount());
    EXPECT_EQ(activity->times().last(), "now");

    // Four seconds on: the rows in view move on; the first row, out of
    // view, is not worded again until it is drawn.
    now += 4;
    clock.advance(4000);
    EXPECT_EQ(activity->times().last(), "6 sec. ago");
    EXPECT_EQ(rows->time(0), "59 min. ago");
    scrollTo(view, false);
    EXPECT_EQ(rows->time(0), "1 hr. ago");
    EXPECT_EQ(activity->times().first(), "1 hr. ago");
}

// A sentence too long for one line takes two, pushing the rows after it
// down; rows of one line are one line high; the whole feed is as tall as its
// rows.
TEST_F(ActivityFeed, RowsAreAsTallAsTheirWords) {
    cardMovedAllHour();
    CardDetailInspector& view = showInspector("LONG");
    ActivityRows* rows = feed(view)->rows();
    const int line = QFontMetrics(Fonts::system(13)).height();
    const int linked = kLinkedAt + 1;
    ASSERT_TRUE(rows->sentence(linked).startsWith("Claude linked quarterly-planning"));
    const QRect wrapped = rows->rowRect(linked);
    EXPECT_GE(wrapped.height(), 2 * line);
    EXPECT_EQ(rows->rowRect(linked - 1).height(), line);
    EXPECT_EQ(rows->rowRect(linked + 1).top(), wrapped.bottom() + 1 + ActivityRows::kSpacing);
    const QRect last = rows->rowRect(rows->rowCount() - 1);
    EXPECT_EQ(rows->heightForWidth(rows->width()), last.bottom() + 1);
    EXPECT_EQ(rows->height(), last.bottom() + 1);
}

// Screen readers get every row as a line of text: its sentence, with its
// time as the description.
TEST_F(ActivityFeed, ReadersSeeEveryRow) {
    cardMovedAllHour();
    CardDetailInspector& view = showInspector("LONG");
    ActivityRows* rows = feed(view)->rows();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Activity");
    ASSERT_EQ(list->childCount(), rows->rowCount());
    for (const int row : {0, kLinkedAt + 1, kMoves}) {
        QAccessibleInterface* item = list->child(row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::StaticText);
        EXPECT_EQ(item->text(QAccessible::Name), rows->sentence(row));
        EXPECT_EQ(item->text(QAccessible::Description), rows->time(row));
        EXPECT_EQ(list->indexOfChild(item), row);
        EXPECT_EQ(item->parent(), list);
    }
    EXPECT_FALSE(list->child(0)->state().offscreen);
    EXPECT_TRUE(list->child(kMoves)->state().offscreen);
}

} // namespace
