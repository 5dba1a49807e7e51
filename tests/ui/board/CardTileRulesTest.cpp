// The board's plain rules: the scan button's states, the add-column form,
// the strip's measures and a tile's look, chips, counts and move targets.
#include "ui/board/CardTileRules.h"
#include "ui/board/AddColumnModel.h"
#include "ui/agents/ComposerDrafts.h"

#include "platform/AppPaths.h"

#include <QFile>
#include "ui/board/BoardLayout.h"
#include "ui/board/CardDragPayload.h"
#include "ui/board/ScanButtonModel.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Id, colour and the last field depend at most on the name, so two tags built apart from the same
// name hold the same values. The chip test relies on this: the card's tags and the expected chips
// come from separate calls.
Tag tag(const QString& name) {
    return Tag{QStringLiteral("T-") + name, name, QStringLiteral("#60a5fa"), 0};
}

// The type is set to task on purpose. A decision card gains a chip and a meta row of its own, so a
// test that wants one overwrites cardType after this call.
Card card(const QString& id = QStringLiteral("C1"), const QString& column = QStringLiteral("COL")) {
    Card c;
    c.id = id;
    c.columnId = column;
    c.title = QStringLiteral("Write the plan");
    c.cardType = CardType::task;
    return c;
}

// The id is passed for the first two fields, so a list of ids in a failed check reads as a list of
// columns. The position is independent of the place a column takes in a test's list.
Column column(const QString& id, ColumnType type, qint64 position) {
    return Column{id, id, position, type, 0};
}

// One path fills the id, the relative path and the title under a fixed folder, so entries differ
// in nothing but that path, and its ending decides the Markdown count.
FileEntry file(const QString& relativePath) {
    FileEntry entry;
    entry.id = relativePath;
    entry.folderPath = QStringLiteral("/home/u/notes");
    entry.relativePath = relativePath;
    entry.title = relativePath;
    return entry;
}

} // namespace

// Scanning is decided first: with it on, connected and unconnected rows expect the same disabled
// spinner. Only when idle does the connection choose between connecting and scanning.
TEST(ScanButtonModelTest, ThreeStates) {
    using Icon = ScanButtonModel::Icon;
    using Action = ScanButtonModel::Action;
    struct Row {
        bool scanning, connected;
        qsizetype inbox;
        Icon icon;
        const char* caption;
        // Empty means that no badge is drawn, which is not the same as a badge of 0. An idle,
        // connected button with 12 in the inbox expects 12, one with 0 expects nothing, and 5
        // waiting while unconnected also expects nothing.
        std::optional<qsizetype> badge;
        bool ring;
        const char* tooltip;
        bool enabled;
        Action action;
    };
    const Row rows[] = {
        {false, false, 5, Icon::sparkles, "Connect Granola", std::nullopt, false,
         "Connect Granola in Profile to enable scanning", true, Action::connect},
        {false, true, 12, Icon::sparkles, "Get tasks", 12, false, "Scan Granola for new tasks", true,
         Action::scan},
        {false, true, 0, Icon::sparkles, "Get tasks", std::nullopt, false, "Scan Granola for new tasks", true,
         Action::scan},
        {true, true, 12, Icon::spinner, "Scanning…", std::nullopt, true, "Scanning Granola…", false,
         Action::none},
        {true, false, 3, Icon::spinner, "Scanning…", std::nullopt, true, "Scanning Granola…", false,
         Action::none},
    };
    for (const Row& row : rows) {
        // The rows have no names, so their three inputs are what identifies a failing one.
        SCOPED_TRACE(testing::Message() << "scanning " << row.scanning << " connected " << row.connected
                                        << " inbox " << row.inbox);
        const ScanButtonModel model = ScanButtonModel::of(row.scanning, row.connected, row.inbox);
        EXPECT_EQ(model.icon, row.icon);
        // The scanning texts end in an ellipsis character outside ASCII, so the table's bytes must
        // be decoded as UTF-8 to match.
        EXPECT_EQ(model.caption, QString::fromUtf8(row.caption));
        EXPECT_EQ(model.badge, row.badge);
        EXPECT_EQ(model.ring, row.ring);
        EXPECT_EQ(model.tooltip, QString::fromUtf8(row.tooltip));
        EXPECT_EQ(model.enabled, row.enabled);
        EXPECT_EQ(model.action, row.action);
    }
}

// A successful commit does three things at once: it returns the trimmed title, closes the form and
// empties its text, so the same form can begin again.
TEST(AddColumnModelTest, CommitTrimsBlanksAndTabsAndCollapses) {
    AddColumnModel form;
    form.begin();
    form.setTitle(QStringLiteral("  \tLater  "));
    EXPECT_TRUE(form.canCommit());
    EXPECT_EQ(form.commit(), QStringLiteral("Later"));
    EXPECT_FALSE(form.isAdding());
    EXPECT_TRUE(form.title().isEmpty());

    // Line breaks are not blanks: they stay in the title.
    form.begin();
    // Trimming takes the leading blank and the one after the line break, then stops at the break,
    // leaving "Next\n". QString::trimmed() would take the break as well and fail here.
    form.setTitle(QStringLiteral(" Next\n "));
    EXPECT_EQ(form.commit(), QStringLiteral("Next\n"));
}

// The new column's title is kept on disk while it is typed: a form opened
// after a crash starts from it; adding or cancelling lets it go.
TEST(AddColumnModelTest, ATitleBeingTypedIsKeptUntilAddedOrCancelled) {
    {
        AddColumnModel form;
        form.begin();
        form.setTitle(QStringLiteral("Someday"));
        // The test reads the file itself, so anything the draft store has not yet written must be
        // on disk before the file is opened.
        ComposerDrafts::fields().flush();
        QFile kept(ComposerDrafts::fields().path());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll().contains("Someday"));
    } // gone with the form open, as in a crash
    AddColumnModel form;
    form.begin();
    EXPECT_EQ(form.title(), QStringLiteral("Someday"));
    EXPECT_EQ(form.commit(), QStringLiteral("Someday"));
    // Beginning again on the same form shows that commit() dropped the kept title too; otherwise
    // begin() would bring "Someday" back as it did above.
    form.begin();
    EXPECT_TRUE(form.title().isEmpty());
    form.setTitle(QStringLiteral("Later"));
    form.cancel();
    // A new form is asked because cancel() empties the old form's own title in any case, which
    // would not show whether the kept copy went with it.
    AddColumnModel next;
    next.begin();
    EXPECT_TRUE(next.title().isEmpty());
}

TEST(AddColumnModelTest, BlankTitleKeepsTheFormOpenAndCancelEmptiesIt) {
    AddColumnModel form;
    form.begin();
    form.setTitle(QStringLiteral("   "));
    EXPECT_FALSE(form.canCommit());
    // A refused commit returns nullopt and changes nothing: the form stays open and the three
    // blanks stay as typed, so the user can go on from there.
    EXPECT_EQ(form.commit(), std::nullopt);
    EXPECT_TRUE(form.isAdding());
    EXPECT_EQ(form.title(), QStringLiteral("   "));

    form.cancel();
    EXPECT_FALSE(form.isAdding());
    EXPECT_TRUE(form.title().isEmpty());
}

// The column heights fit a fixed 48 taken off the viewport: 820 - 48 = 772 and 30 - 48 = -18. The
// add-column frame wants 48 closed or 72 open, but is held between 0 and the column's height, so
// 72 becomes 60 in a column of 60, and 48 becomes 0 in one of -18.
TEST(BoardLayoutTest, ColumnHeightsAndNegativeViewports) {
    EXPECT_EQ(BoardLayout::columnHeight(820), 772);
    EXPECT_EQ(BoardLayout::addColumnFrameHeight(772, false), 48);
    EXPECT_EQ(BoardLayout::addColumnFrameHeight(772, true), 72);
    EXPECT_EQ(BoardLayout::addColumnFrameHeight(60, true), 60);
    // The board passes a negative height on; widgets take it as none.
    EXPECT_EQ(BoardLayout::columnHeight(30), -18);
    EXPECT_EQ(BoardLayout::widgetHeight(-18), 0);
    EXPECT_EQ(BoardLayout::addColumnFrameHeight(-18, false), 0);
}

// The nudge flag outranks the inbox: a nudge lying in the inbox still gets the nudge look, and
// inInbox matters only without the flag.
TEST(CardTileRulesTest, LookChoice) {
    struct Row {
        bool nudge, inInbox;
        CardTileLook look;
    };
    const Row rows[] = {
        {true, true, CardTileLook::nudge},
        {true, false, CardTileLook::nudge},
        {false, true, CardTileLook::inboxSuggestion},
        {false, false, CardTileLook::normal},
    };
    for (const Row& row : rows) {
        Card c = card();
        c.isNudge = row.nudge;
        EXPECT_EQ(CardTileRules::look(c, row.inInbox), row.look) << row.nudge << row.inInbox;
    }
}

// A row has three places. Up to three chips all show; with more, the last place goes to the
// overflow count, so four tags give two chips and 2, not three and 1. The decision chip comes
// first and uses a place like a tag: with three tags it makes four, leaving the decision, "a" and
// 2.
TEST(CardTileRulesTest, ChipsAndOverflow) {
    const LeftChip decision{LeftChip::Kind::decision, {}};
    auto tagChip = [](const QString& name) { return LeftChip{LeftChip::Kind::tag, tag(name)}; };
    struct Row {
        const char* name;
        bool isDecision;
        QStringList tags;
        QList<LeftChip> visible;
        int overflow;
    };
    const QList<Row> rows{
        {"nothing", false, {}, {}, 0},
        {"three tags", false, {"a", "b", "c"}, {tagChip("a"), tagChip("b"), tagChip("c")}, 0},
        {"decision and two tags", true, {"a", "b"}, {decision, tagChip("a"), tagChip("b")}, 0},
        {"four tags", false, {"a", "b", "c", "d"}, {tagChip("a"), tagChip("b")}, 2},
        {"decision and three tags", true, {"a", "b", "c"}, {decision, tagChip("a")}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Card c = card();
        if (row.isDecision)
            c.cardType = CardType::decision;
        for (const QString& name : row.tags)
            c.tags << tag(name);
        const ChipRow chips = CardTileRules::chips(c);
        EXPECT_EQ(chips.visible, row.visible);
        EXPECT_EQ(chips.overflow, row.overflow);
    }
}

TEST(CardTileRulesTest, MarkdownCountIsCaseSensitiveDotMd) {
    const QList<FileEntry> linked{file("plan.md"),       file("notes/2024/log.md"), file("README.MD"),
                                  file("long.markdown"), file("page.mdx"),          file("md")};
    // The two are plan.md and notes/2024/log.md, so a path with folders counts by its ending. The
    // bare name "md" lacks the dot, and "page.mdx" goes on past it.
    EXPECT_EQ(CardTileRules::linkedMarkdownCount(linked), 2);
    EXPECT_EQ(CardTileRules::linkedMarkdownCount({file("README.MD"), file("x.markdown")}), 0);
}

// Any one of three things is enough for an open card: a non-zero second argument, the decision
// type or a tag. Each is tried alone, so losing one of them fails its own check.
TEST(CardTileRulesTest, MetaRowOnlyForOpenCardsWithSomethingToShow) {
    Card plain = card();
    EXPECT_FALSE(CardTileRules::showsMetaRow(plain, 0));
    EXPECT_TRUE(CardTileRules::showsMetaRow(plain, 1));
    Card decision = card();
    decision.cardType = CardType::decision;
    EXPECT_TRUE(CardTileRules::showsMetaRow(decision, 0));
    Card tagged = card();
    tagged.tags << tag("x");
    EXPECT_TRUE(CardTileRules::showsMetaRow(tagged, 0));
    // A done card shows none, whatever it carries.
    tagged.isDone = true;
    tagged.cardType = CardType::decision;
    EXPECT_FALSE(CardTileRules::showsMetaRow(tagged, 3));
    EXPECT_EQ(CardTileRules::accessibilityHint(tagged), QStringLiteral("Done"));
    EXPECT_EQ(CardTileRules::accessibilityHint(plain), QStringLiteral("Tap to open inspector"));
}

// A missing, an empty and a blank topic all fall back to the same label, so the test for emptiness
// has to follow the trimming. A real topic is shown trimmed.
TEST(CardTileRulesTest, SuggestionSourceLabel) {
    const std::pair<std::optional<QString>, QString> rows[] = {
        {std::nullopt, "Granola"},
        {QString(), "Granola"},
        {QStringLiteral(" \t "), "Granola"},
        {QStringLiteral("  Roadmap sync "), "Roadmap sync"},
    };
    for (const auto& [topic, label] : rows) {
        Card c = card();
        c.topicKey = topic;
        EXPECT_EQ(CardTileRules::suggestionSourceLabel(c), label);
    }
}

// Targets leave out the card's own column and the identified one, and are sorted by position. The
// sort must be stable: B and Later both stand at 2, and B comes first because it is stored first.
TEST(CardTileRulesTest, MoveTargets) {
    // Stored order differs from position order; B and Later share a position.
    const QList<Column> columns{column("Done", ColumnType::done, 4),
                                column("Inbox", ColumnType::identified, 0),
                                column("B", ColumnType::standard, 2), column("A", ColumnType::standard, 1),
                                column("Later", ColumnType::review, 2)};
    auto ids = [](const QList<Column>& list) {
        QStringList out;
        for (const Column& c : list)
            out << c.id;
        return out;
    };
    EXPECT_EQ(ids(CardTileRules::moveTargets(columns, "Inbox")), QStringList({"A", "B", "Later", "Done"}));
    EXPECT_EQ(ids(CardTileRules::moveTargets(columns, "B")), QStringList({"A", "Later", "Done"}));
    EXPECT_EQ(ids(CardTileRules::moveTargets(columns, "Done")), QStringList({"A", "B", "Later"}));
    const QList<Column> two{column("Inbox", ColumnType::identified, 0), column("A", ColumnType::standard, 1)};
    // From A the only other column is the inbox, which is no target, so the list is empty.
    EXPECT_TRUE(CardTileRules::moveTargets(two, "A").isEmpty());
}

// observe() reacts to the change from open to done since the card was last seen, not to the done
// state itself. A change under reduce motion or off screen returns false and leaves the tick
// alone, so the tick still reads 1 at the end.
TEST(CardTileStateTest, DoneSpraysOnceWhenTurningDoneOnScreen) {
    CardTileState state(false);
    Card c = card();
    EXPECT_FALSE(state.observe(c, true, false));
    c.isDone = true;
    EXPECT_TRUE(state.observe(c, true, false));
    EXPECT_EQ(state.doneCelebrationTick(), 1);
    EXPECT_FALSE(state.observe(c, true, false)); // still done: no repeat
    c.isDone = false;
    EXPECT_FALSE(state.observe(c, true, false)); // reopening sprays nothing
    c.isDone = true;
    EXPECT_FALSE(state.observe(c, true, true)); // reduce motion
    c.isDone = false;
    // Called only so that the state sees the card open again. Without it the next call would meet
    // a card that was done before, and its false would prove nothing about being off screen.
    state.observe(c, true, false);
    c.isDone = true;
    EXPECT_FALSE(state.observe(c, false, false)); // off screen
    EXPECT_EQ(state.doneCelebrationTick(), 1);
}

// cameOnScreen() tells whether this call starts the shine, while shines() tells whether it is
// running. They differ on the second showing: nothing starts, yet the first run goes on until
// endShine().
TEST(CardTileStateTest, ShineRunsOnceAndNeverUnderReduceMotion) {
    CardTileState state;
    EXPECT_FALSE(state.shines(false)); // not before it is on screen
    EXPECT_TRUE(state.cameOnScreen(false));
    EXPECT_TRUE(state.shines(false));
    EXPECT_FALSE(state.cameOnScreen(false)); // shown again while it runs
    state.endShine();
    EXPECT_FALSE(state.shines(false));
    EXPECT_FALSE(state.cameOnScreen(false));

    CardTileState calm;
    EXPECT_FALSE(calm.cameOnScreen(true));
    // Under reduce motion the first showing uses up the shine without running it, so asking again
    // with the setting off still gives false.
    EXPECT_TRUE(calm.hasShimmered());
    EXPECT_FALSE(calm.shines(false));
}

TEST(CardDragPayloadTest, CardsInTheProgramsOwnTypeAndPlainTextFromElsewhere) {
    const auto data = CardDragPayload::make(QStringLiteral("CARD-1"));
    EXPECT_EQ(CardDragPayload::texts(*data), QStringList{"CARD-1"});
    // The id also travels as plain text, so the presence of text cannot mark a card drag;
    // isCardDrag() has to look for something else.
    EXPECT_EQ(data->text(), QStringLiteral("CARD-1"));
    EXPECT_TRUE(CardDragPayload::isCardDrag(*data));

    // Another program's text is droppable as its lines, but is no card drag.
    QMimeData foreign;
    foreign.setText(QStringLiteral("Shopping list\nmilk"));
    EXPECT_FALSE(CardDragPayload::isCardDrag(foreign));
    EXPECT_TRUE(CardDragPayload::isDroppable(foreign));
    EXPECT_EQ(CardDragPayload::texts(foreign), QStringList({"Shopping list", "milk"}));

    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("png"));
    EXPECT_FALSE(CardDragPayload::isDroppable(image));
    EXPECT_TRUE(CardDragPayload::texts(image).isEmpty());
}

// A sideways step keeps the row number and cuts it to the column's length. From a3, row 2, right
// passes EMPTY and reaches B, whose one card is b1; back from b1, row 0, it lands on a1, not a3.
// No step wraps round at an edge, and an id found in no column has no neighbour.
TEST(CardTileRulesTest, ArrowNeighbours) {
    using Step = CardTileRules::Step;
    const QList<Column> columns{column("IN", ColumnType::identified, 0), column("A", ColumnType::standard, 1),
                                column("EMPTY", ColumnType::standard, 2), column("B", ColumnType::standard, 3)};
    // EMPTY has no entry here at all, so a missing key must count as a column without cards.
    const QHash<QString, QList<Card>> cards{
        {"IN", {card("i1", "IN")}},
        {"A", {card("a1", "A"), card("a2", "A"), card("a3", "A")}},
        {"B", {card("b1", "B")}},
    };
    const struct {
        const char* from;
        Step step;
        const char* to; // nullptr: none
    } cases[] = {
        {"a1", Step::up, nullptr},     {"a1", Step::down, "a2"}, {"a3", Step::down, nullptr},
        {"a2", Step::up, "a1"},        {"a1", Step::left, "i1"}, {"i1", Step::left, nullptr},
        // An empty column is passed over; a shorter one gives its last card.
        {"a3", Step::right, "b1"},     {"b1", Step::left, "a1"}, {"b1", Step::right, nullptr},
        {"gone", Step::down, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = CardTileRules::neighbour(columns, cards, QString::fromLatin1(c.from), c.step);
        EXPECT_EQ(found, c.to ? std::optional<QString>(QString::fromLatin1(c.to)) : std::nullopt)
            << c.from << " " << int(c.step);
    }
}
