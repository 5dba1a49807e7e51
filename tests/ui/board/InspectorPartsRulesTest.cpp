// The words and grids of the inspector's parts: activity sentences and
// times, the month calendar, linked-file marks and actions, the header's
// lines and the decisions list.
#include "store/StoreOpsFixture.h"

#include "model/DueDate.h"
#include "ui/board/ActivityFeedText.h"
#include "ui/board/CardInspectorHeaderRules.h"
#include "ui/board/DecisionsList.h"
#include "ui/board/LinkedFileActions.h"
#include "ui/board/MonthCalendarModel.h"
#include "ui/components/Theme.h"

using namespace vantle;
using namespace vantle::test;

namespace {

// Fills in the three fields the feed's words are checked against and leaves the rest of CardEvent
// at its defaults. The detail stays optional because nullopt and an empty string lead to different
// sentences.
CardEvent event(CardEvent::Kind kind, CardEvent::Actor actor, std::optional<QString> detail) {
    CardEvent e;
    e.kind = kind;
    e.actor = actor;
    e.detail = std::move(detail);
    return e;
}

// A missing detail falls back to general words such as "a meeting" or "another column", while an
// empty one is put in as it stands, so the sentence ends in a space: "You moved this to ". The
// actor picks the subject, and a granola move or accept reads "You". A user's own creation ignores
// its detail.
TEST(ActivityFeedRules, SentencesTellNilDetailFromEmpty) {
    using K = CardEvent::Kind;
    using A = CardEvent::Actor;
    // QString() in the rows below is not the same as this: it converts to an optional that holds a
    // value, a null string, and so takes the path of a given detail.
    const std::optional<QString> none;
    const struct {
        CardEvent event;
        const char* sentence;
        const char* symbol;
    } cases[] = {
        {event(K::created, A::granola, QStringLiteral("Weekly sync")), "Created from Weekly sync", "plus.circle"},
        {event(K::created, A::granola, none), "Created from a meeting", "plus.circle"},
        {event(K::created, A::user, QStringLiteral("ignored")), "You created this", "plus.circle"},
        {event(K::created, A::claude, none), "Claude created this", "plus.circle"},
        {event(K::accepted, A::granola, none), "You accepted this from Inbox", "tray.and.arrow.up"},
        {event(K::moved, A::user, none), "You moved this to another column", "arrow.right"},
        {event(K::moved, A::claude, QStringLiteral("Review")), "Claude moved this to Review", "arrow.right"},
        {event(K::moved, A::granola, QString()), "You moved this to ", "arrow.right"},
        {event(K::completed, A::user, none), "You completed this", "checkmark.circle"},
        {event(K::reopened, A::claude, none), "Claude reopened this", "arrow.uturn.backward"},
        {event(K::claudeSession, A::user, none), "Claude worked on this", "sparkle"},
        {event(K::fileLinked, A::user, QStringLiteral("plan.md")), "Linked plan.md", "doc.text"},
        {event(K::fileLinked, A::user, QString()), "Linked ", "doc.text"},
        {event(K::fileLinked, A::claude, none), "Claude linked a file", "doc.text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActivityFeedText::sentence(c.event), c.sentence);
        // The symbol is looked up from the kind alone, so rows that share a kind must share a
        // symbol. The sentence is printed on failure to tell such rows apart.
        EXPECT_EQ(ActivityFeedText::symbol(c.event.kind), c.symbol) << c.sentence;
    }
}

// Distances strictly under five seconds read "now" on both sides: -4.9 is "now", while -5 and 5
// already show a count. Larger distances use the biggest unit that fits and drop the remainder, so
// -125 seconds is "2 min. ago".
TEST(ActivityFeedRules, RelativeTimesReadNowWithinFiveSeconds) {
    // A fixed moment is passed in as the current time, so the labels don't depend on when the test
    // runs.
    const double now = 1'800'000'000;
    const struct {
        double offset; // event time minus now
        const char* text;
    } cases[] = {
        {0, "now"},          {-3, "now"},           {3, "now"},          {-4.9, "now"},
        {-5, "5 sec. ago"},  {5, "in 5 sec."},      {-125, "2 min. ago"}, {-3 * 3600.0, "3 hr. ago"},
        {-86400, "1 day ago"}, {-2 * 86400.0, "2 days ago"}, {14 * 86400.0, "in 2 wk."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActivityFeedText::relativeTime(now + c.offset, now), c.text) << c.offset;
    // Counted down, never rounded up: 45 minutes is not "1 hr.".
    EXPECT_EQ(ActivityFeedText::relativeTime(now - 45 * 60 - 59, now), "45 min. ago");
    // One second short of a day is 23 h 59 min 59 s, so the hours are cut to 23 and the label has
    // not yet moved on to days.
    EXPECT_EQ(ActivityFeedText::relativeTime(now - 86400 + 1, now), "23 hr. ago");
    // The user's locale words it.
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale is given explicitly here; the calls above leave it to the default argument.
    EXPECT_EQ(ActivityFeedText::relativeTime(now, now, german), "jetzt");
    EXPECT_EQ(ActivityFeedText::relativeTime(now - 125, now, german), "vor 2 Min.");
    EXPECT_EQ(ActivityFeedText::relativeTime(now + 3 * 3600.0, now, german), "in 3 Std.");
}

// The feed redraws a time when its label would read otherwise: the label
// holds until that moment and changes right after it, for past and coming
// events, across "now" and from weeks into months.
TEST(ActivityFeedRules, NextChangeIsWhenTheLabelReadsOtherwise) {
    const double now = 1'800'000'000;
    const struct {
        double offset; // createdAt - now
        // Seconds from now until the label changes. An event 2 seconds old reads "now" until its
        // age is 5, hence 3; one 3 seconds ahead must first arrive and then age 5 seconds, hence
        // 8. At 125 seconds ahead "in 2 min." lasts until less than 120 remain, hence 5. At 400
        // days old the year count next changes at 730 days, hence 330.
        double seconds;
    } cases[] = {
        {-2, 3},
        {3, 8},
        {-6.5, 0.5},
        {-59, 1},
        {-61, 59},
        {-3599, 1},
        {125, 5},
        {-29 * 86400.0, 86400},
        {-86400 - 30, 86370},
        {-400 * 86400.0, 330 * 86400.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const double created = now + c.offset;
        const double next = ActivityFeedText::secondsUntilChange(created, now);
        // The tolerance allows for floating-point error in the returned wait.
        EXPECT_NEAR(next, c.seconds, 1e-6);
        const QString label = ActivityFeedText::relativeTime(created, now);
        // The label is read 0.01 seconds to either side of the predicted moment, not at it,
        // because the exact boundary differs by direction: a past event has already changed there
        // (age 5 reads "5 sec. ago"), while a coming one still holds its old label (5 ahead reads
        // "in 5 sec.").
        EXPECT_EQ(ActivityFeedText::relativeTime(created, now + next - 0.01), label);
        EXPECT_NE(ActivityFeedText::relativeTime(created, now + next + 0.01), label);
    }
}

// Words kept for many events read as each would on its own: past and
// coming, across every unit, asked twice (the second time from what was kept).
TEST(ActivityFeedRules, KeptTimesReadAsEachEventsOwn) {
    const double now = 1'800'000'000;
    // One object serves all offsets and both passes. Built inside the loop it would start empty
    // each time, and the second pass would no longer test kept words.
    ActivityFeedText::RelativeTimes times;
    for (int pass = 0; pass < 2; ++pass) {
        // The offsets sit at or near the edges of units, such as 3599 and 3600, where a text kept
        // for one event would be wrong for its neighbour.
        for (const double offset : {0.0, 4.0, 5.0, 59.0, 61.0, 3599.0, 3600.0, 86399.0, 86400.0, 8 * 86400.0,
                                    31 * 86400.0, 400 * 86400.0}) {
            // The same distance is asked as past and then as coming, so words kept for "ago" must
            // not be handed back for "in". For offset 0 both signs give the same moment.
            for (const double sign : {-1.0, 1.0}) {
                SCOPED_TRACE(sign * offset);
                const double created = now + sign * offset;
                EXPECT_EQ(times.text(created, now), ActivityFeedText::relativeTime(created, now));
            }
        }
    }
}

TEST(MonthCalendar, GridsStartOnTheWeeksFirstDayAndEndWithTheMonth) {
    const struct {
        QDate month;
        Qt::DayOfWeek first;
        // Empty cells before day 1, from 0 to 6: the number of days from the week's first day to
        // the weekday of the 1st. For February 2026, which begins on a Sunday, that is 0 with
        // Sunday first and 6 with Monday first.
        int blanks;
        // Blanks plus the days of the month, with no padding after the last day: August 2026 gives
        // 6 + 31 = 37.
        int cells;
    } cases[] = {
        {QDate(2026, 8, 1), Qt::Sunday, 6, 37},  // 31 days from a Saturday: six rows, two days in the last
        {QDate(2026, 2, 1), Qt::Sunday, 0, 28},  // 28 days from a Sunday: four full rows
        {QDate(2026, 2, 1), Qt::Monday, 6, 34},  // the same month with Monday first
        {QDate(2026, 6, 1), Qt::Monday, 0, 30},  // from a Monday
        {QDate(2024, 2, 1), Qt::Sunday, 4, 33},  // leap February from a Thursday
    };
    for (const auto& c : cases) {
        const auto cells = MonthCalendarModel::gridCells(c.month, c.first);
        // This has to stop the test on a mismatch, since the lines below index into the list by
        // the expected counts.
        ASSERT_EQ(cells.size(), c.cells) << c.month.toString(Qt::ISODate).toStdString();
        for (int i = 0; i < c.blanks; ++i)
            EXPECT_FALSE(cells.at(i));
        // An empty cell tests false, and the next line dereferences this one, so the check must be
        // fatal.
        ASSERT_TRUE(cells.at(c.blanks));
        EXPECT_EQ(*cells.at(c.blanks), c.month);
        // Together with the day check below, this shows that the final cell is the month's last
        // day and not a trailing blank or a day of the next month.
        EXPECT_EQ(cells.last()->month(), c.month.month());
        EXPECT_EQ(cells.last()->day(), c.month.daysInMonth());
    }
}

// The keys' day starts on the selected day (else today); the month shown
// follows it across month and year ends; a month's shift keeps the day where
// the month has it, else the month's last day.
TEST(MonthCalendar, TheKeysDayMovesAndTheMonthFollows) {
    const struct {
        // When empty, the model starts from the today passed to its constructor, 14 December 2026.
        std::optional<QDate> selected;
        QList<int> days; // moves by days
        // Applied after all the day moves. In the last row 14 December plus 21 days is 4 January
        // 2027, and two months back from there is 4 November 2026.
        int months;      // then a shift by months
        QDate keyboardDay;
        // The month shown, always given as its first day.
        QDate month;
    } cases[] = {
        {std::nullopt, {}, 0, QDate(2026, 12, 14), QDate(2026, 12, 1)},
        {QDate(2027, 1, 31), {}, 1, QDate(2027, 2, 28), QDate(2027, 2, 1)},
        {QDate(2026, 12, 30), {1, 1}, 0, QDate(2027, 1, 1), QDate(2027, 1, 1)},
        {QDate(2026, 12, 3), {-7}, 0, QDate(2026, 11, 26), QDate(2026, 11, 1)},
        {QDate(2026, 3, 31), {}, -1, QDate(2026, 2, 28), QDate(2026, 2, 1)},
        {std::nullopt, {7, 7, 7}, -2, QDate(2026, 11, 4), QDate(2026, 11, 1)},
    };
    for (const auto& c : cases) {
        MonthCalendarModel model(c.selected, QDate(2026, 12, 14), Qt::Monday);
        for (const int days : c.days)
            model.moveKeyboardDay(days);
        // Also called with 0 in the rows that only move by days, where it must leave both the day
        // and the month as they are.
        model.shiftMonth(c.months);
        EXPECT_EQ(model.keyboardDay(), c.keyboardDay) << c.keyboardDay.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(model.displayedMonth(), c.month) << c.keyboardDay.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(model.isKeyboardDay(c.keyboardDay));
    }
}

// Without a selection the calendar opens on today's month; with one it opens on the selected day's
// month, even when today lies in another.
TEST(MonthCalendar, HeaderFollowsTheFirstWeekdayAndOpensOnTheSelectedMonth) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    MonthCalendarModel mondayFirst(std::nullopt, QDate(2026, 12, 14), Qt::Monday, english);
    EXPECT_EQ(mondayFirst.orderedWeekdaySymbols(), QStringList({"M", "T", "W", "T", "F", "S", "S"}));
    EXPECT_EQ(mondayFirst.displayedMonth(), QDate(2026, 12, 1));
    EXPECT_EQ(mondayFirst.monthTitle(), "December 2026");

    MonthCalendarModel sundayFirst(QDate(2027, 1, 31), QDate(2026, 12, 14), Qt::Sunday, english);
    EXPECT_EQ(sundayFirst.orderedWeekdaySymbols().first(), "S");
    // The first symbol "S" could be Saturday or Sunday; the "M" after it settles that the week
    // starts on Sunday.
    EXPECT_EQ(sundayFirst.orderedWeekdaySymbols().at(1), "M");
    EXPECT_EQ(sundayFirst.displayedMonth(), QDate(2027, 1, 1));
    sundayFirst.shiftMonth(1);
    EXPECT_EQ(sundayFirst.displayedMonth(), QDate(2027, 2, 1)); // no day 31 in February: the month's first
    // Fourteen months back from February 2027 crosses two year ends and lands in December 2025.
    sundayFirst.shiftMonth(-14);
    EXPECT_EQ(sundayFirst.displayedMonth(), QDate(2025, 12, 1));
    // Paging through months moves neither the selection nor today: both still match although the
    // month shown is now December 2025.
    EXPECT_TRUE(sundayFirst.isSelected(QDate(2027, 1, 31)));
    EXPECT_TRUE(sundayFirst.isToday(QDate(2026, 12, 14)));

    // A picked day is written in the fixed form whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Formatting through this default locale could give Arabic-Indic digits, so plain ASCII digits
    // show that the locale is not consulted.
    EXPECT_EQ(dueDateString(QDate(2026, 3, 5)), "2026-03-05");
    // The default locale is shared by the whole process, so it must not stay Arabic for tests that
    // run later.
    QLocale::setDefault(QLocale::c());
}

// The mark is the extension in capitals, and a file without one gets a symbol instead. The colour
// goes by the extension whatever its case: "md" has the text badge colour, but "markdown" and
// "mdx" fall back to the secondary one.
TEST(LinkedFile, KindMarksAndFolderLines) {
    const struct {
        const char* path;
        const char* mark;
        const char* symbol;
        const ThemeColor* color;
        // The name of the nearest folder, not the whole path: "a/b/c/photo.jpeg" gives "c". A file
        // at the top level gives an empty string.
        const char* folder;
    } cases[] = {
        {"notes/plan.md", "MD", "", &Theme::fileBadgeText(), "notes"},
        {"plan.md", "MD", "", &Theme::fileBadgeText(), ""},
        {"Plan.MD", "MD", "", &Theme::fileBadgeText(), ""},
        {"a/b/c/photo.jpeg", "JPEG", "", &Theme::fileBadgeImage(), "c"},
        {"scan.pdf", "PDF", "", &Theme::fileBadgePDF(), ""},
        {"x/notes.markdown", "MARKDOWN", "", &Theme::textSecondary(), "x"},
        {"page.mdx", "MDX", "", &Theme::textSecondary(), ""},
        {"docs/README", "", "doc.text", &Theme::textSecondary(), "docs"},
    };
    for (const auto& c : cases) {
        const auto mark = LinkedFileActions::kindMark(c.path);
        EXPECT_EQ(mark.text, c.mark) << c.path;
        EXPECT_EQ(mark.symbol, c.symbol) << c.path;
        EXPECT_TRUE(mark.color == *c.color) << c.path;
        EXPECT_EQ(LinkedFileActions::folderLine(c.path), c.folder) << c.path;
    }
}

class LinkedFileStore : public StoreOps {
public:
    // Writes the file and its link to the database directly rather than through the actions under
    // test. The file goes in first so that the link names an existing entry. The id is fixed at
    // "F1", so a test wanting a second file needs another id.
    FileEntry linkedFile(const QString& cardId) {
        FileEntry file;
        file.id = QStringLiteral("F1");
        file.folderPath = QStringLiteral("/tmp/notes");
        file.relativePath = QStringLiteral("plan.md");
        file.title = QStringLiteral("Plan");
        db().insertFileEntry(file);
        db().linkFile(cardId, file.id, false);
        return file;
    }
};

// Opening leaves the file's id in the store as a pending request and runs the callback once.
// Unlinking is tried in three states: refused by the database, allowed, and with the link already
// removed.
TEST_F(LinkedFileStore, OpenAsksTheFilesSectionAndUnlinkReportsAFailure) {
    addStored(thisWeek, {"A"});
    const FileEntry file = linkedFile("A");
    int opened = 0;
    LinkedFileActions::open(*store, file, [&] { ++opened; });
    EXPECT_EQ(store->pendingFileToOpen(), "F1");
    EXPECT_EQ(opened, 1);

    // Makes deletes from the link table fail, so that the error path runs: the toast carries the
    // database's message and the link must still be there.
    refuse("DELETE", "card_files");
    LinkedFileActions::unlink(*store, "A", file);
    EXPECT_EQ(toastText(), "Couldn't unlink file: " + kBlocked);
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
    EXPECT_EQ(db().fetchLinkedFiles("A").size(), 1);

    allow("DELETE", "card_files");
    // Replaces the error toast from the refused attempt with a blank one. Otherwise the final
    // check for an empty toast would see the old message and could not tell whether the later
    // calls reported anything.
    store->showToast(QString(), ToastMessage::ToastType::info);
    LinkedFileActions::unlink(*store, "A", file);
    EXPECT_TRUE(db().fetchLinkedFiles("A").isEmpty());
    LinkedFileActions::unlink(*store, "A", file); // already gone: no error
    EXPECT_TRUE(toastText().isEmpty());
}

// The meeting's title comes first and the topic key stands in for it. A title of spaces counts as
// missing, and the key is trimmed before use. With neither, the line is "From Granola" without the
// separator.
TEST(InspectorHeader, MeetingLineAndTagRow) {
    Card card;
    card.source = CardSource::granola;
    card.sourceMeetingTitle = QStringLiteral("   ");
    card.topicKey = QStringLiteral(" Pricing review\t");
    EXPECT_EQ(CardInspectorHeaderRules::sourceLine(card), QString::fromUtf8("From Granola · Pricing review"));
    card.topicKey.reset();
    EXPECT_EQ(CardInspectorHeaderRules::sourceLine(card), "From Granola");
    card.sourceMeetingTitle = QStringLiteral("Weekly sync");
    card.topicKey = QStringLiteral("Other");
    EXPECT_EQ(CardInspectorHeaderRules::sourceLine(card), QString::fromUtf8("From Granola · Weekly sync"));
    // A manual card and a card with no source both yield no line at all, which is distinct from an
    // empty line.
    for (const auto source : {std::optional<CardSource>(CardSource::manual), std::optional<CardSource>()}) {
        card.source = source;
        EXPECT_FALSE(CardInspectorHeaderRules::sourceLine(card));
    }

    QList<Tag> tags;
    for (int i = 0; i < 7; ++i)
        tags << Tag{QString::number(i), QStringLiteral("t%1").arg(i), QStringLiteral("#ef4444"), 0};
    const struct {
        int count;
        // Tags left over after at most two chips: 3 tags hide 1, and 7 hide 5.
        int hidden;
    } rows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {7, 5}};
    for (const auto& row : rows)
        EXPECT_EQ(CardInspectorHeaderRules::hiddenTagCount(tags.mid(0, row.count)), row.hidden) << row.count;
    // A row short of room shows fewer chips and counts the rest; never more
    // than two chips, nor fewer than none.
    const struct {
        int count;
        int shown;
        // The count minus the chips shown, once those are held to 0 through 2: for 7 tags and room
        // for 5, two are shown and 5 hidden; for 3 tags and -1, none are shown and 3 hidden.
        int hidden;
    } narrow[] = {{2, 1, 1}, {2, 0, 2}, {1, 0, 1}, {7, 1, 6}, {7, 5, 5}, {3, -1, 3}};
    for (const auto& row : narrow)
        EXPECT_EQ(CardInspectorHeaderRules::hiddenTagCount(tags.mid(0, row.count), row.shown), row.hidden)
            << row.count << " " << row.shown;
    // The tooltip names all the tags, including those already visible as chips.
    EXPECT_EQ(CardInspectorHeaderRules::allTagsTooltip(tags), "t0, t1, t2, t3, t4, t5, t6");
}

// Readiness needs the "claude" program and one of the two adapters, either of which will do;
// neither half is enough alone.
TEST(InspectorHeader, RunButtonFollowsReadinessAndTheSession) {
    const struct {
        QStringList found;
        bool ready;
    } cases[] = {
        {{"claude", "claude-agent-acp"}, true},
        {{"claude", "claude-code-acp"}, true},
        {{"claude"}, false},
        {{"claude-agent-acp"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // The program lookup is passed in as a function, so the result comes from the row's list
        // and not from what is installed on the machine. Nullopt means not found.
        const bool ready = CardInspectorHeaderRules::claudeCodeReady([&](const QString& name) -> std::optional<QString> {
            if (c.found.contains(name))
                return QStringLiteral("/usr/bin/") + name;
            return std::nullopt;
        });
        EXPECT_EQ(ready, c.ready) << c.found.join(',').toStdString();
    }
    using Tone = CardInspectorHeaderRules::RunButton::Tone;
    // The first argument is readiness and the second whether a session is running. A running
    // session changes the symbol and the tone; without one, readiness decides the tone.
    EXPECT_EQ(CardInspectorHeaderRules::runButton(true, false).symbol, "play.fill");
    EXPECT_EQ(CardInspectorHeaderRules::runButton(true, false).tone, Tone::secondary);
    EXPECT_EQ(CardInspectorHeaderRules::runButton(false, false).tone, Tone::tertiary);
    EXPECT_EQ(CardInspectorHeaderRules::runButton(false, false).tooltip, "Set up Claude Code to run this card");
    EXPECT_EQ(CardInspectorHeaderRules::runButton(true, true).symbol, "waveform");
    EXPECT_EQ(CardInspectorHeaderRules::runButton(true, true).tone, Tone::accent);
}

// Keeps cards of type decision, done ones included, and drops other types and untyped cards even
// when they are newer. Cards created at the same time stay in board order.
TEST(Decisions, NewestFirstStableAndSummaryPrefersTheSnippet) {
    auto card = [](const char* id, std::optional<CardType> type, double createdAt, bool isDone = false) {
        Card c;
        c.id = id;
        c.cardType = type;
        c.createdAt = createdAt;
        c.isDone = isDone;
        return c;
    };
    // The two cards created at 20 are there for the tie: sorting newest first gives 30, 20, 20,
    // 10, and an unstable sort could swap the middle pair.
    const QList<Card> board = {
        card("inbox-decision", CardType::decision, 10),
        card("task", CardType::task, 50),
        card("untyped", std::nullopt, 60),
        card("early-column", CardType::decision, 20),
        card("same-column-later", CardType::decision, 20),
        card("done-decision", CardType::decision, 30, true),
    };
    QStringList ids;
    for (const Card& c : DecisionsList::decisions(board))
        ids << c.id;
    EXPECT_EQ(ids, QStringList({"done-decision", "early-column", "same-column-later", "inbox-decision"}));

    Card withBoth;
    // An empty snippet is still a snippet, so it wins over the description and the summary is
    // empty. The description is used once the snippet is reset to nullopt, and with both gone
    // there is no summary.
    withBoth.contextSnippet = QString("");
    withBoth.description = QStringLiteral("Long description");
    EXPECT_EQ(DecisionsList::summary(withBoth), QString(""));
    withBoth.contextSnippet.reset();
    EXPECT_EQ(DecisionsList::summary(withBoth), "Long description");
    withBoth.description.reset();
    EXPECT_FALSE(DecisionsList::summary(withBoth));
}

} // namespace
