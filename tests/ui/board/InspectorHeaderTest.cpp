// The inspector's header on screen at the inspector's own width: the tag row,
// the run button following the card's agent session, and the tag picker it
// opens, driven with real focus and clicks.
#include "InspectorGuiFixture.h"
#include "agents/SessionFixture.h"
#include "support/FocusRingCheck.h"
#include "support/QtPrinters.h"

#include "agents/AgentSessionRegistry.h"
#include "model/DueDate.h"
#include "ui/board/ActivityFeedView.h"
#include "ui/board/ActivityRows.h"
#include "ui/board/BoardIconButton.h"
#include "ui/board/CardInspectorHeaderRules.h"
#include "ui/board/DueDateButton.h"
#include "ui/board/TagPickerPopover.h"
#include "model/TagPalette.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ContextMenuKey.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"

#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

// Clicks the widget that lies under `point` of `container`, as the pointer
// would, rather than the container itself.
void clickAt(QWidget* container, QPoint point) {
    QWidget* target = container->childAt(point);
    if (!target)
        target = container;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(container, point));
}

class InspectorHeaderTest : public InspectorGui {
public:
    // Card A carrying `names` as tags, in this order.
    void tagCard(const QStringList& names) {
        static const QStringList colors{"#ef4444", "#3b82f6", "#10b981", "#8b5cf6"};
        for (int i = 0; i < names.size(); ++i)
            store->toggleTag("A", store->findOrCreateTag(names.at(i), colors.at(i % colors.size())).id);
        reloadNow();
    }

    // Card A's inspector in an active window with the tag "plan" on the
    // board, and the tag picker opened by a real click on the tag button.
    TagPickerPopover* openPicker() {
        addStored(thisWeek, {"A"});
        plan = store->findOrCreateTag("plan", "#3b82f6");
        CardDetailInspector& view = showInspector("A");
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        QTest::mouseClick(view.tagButton(), Qt::LeftButton);
        TagPickerPopover* picker = view.tagPicker();
        if (!picker)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == picker->searchField(); }));
        return picker;
    }

    Tag plan;
};

// What the header shows at the inspector's width for 0 to 4 tags with short,
// common and long names, with and without a due date: every control whole and
// in its place. The due date keeps its words; the first two tags show as
// chips with their whole names (up to 16 characters), then "+N" or "Add
// tag". Where the control row lacks the room for them the tags take a line of
// their own below it, and a chip goes to "+N" only when that line lacks it.
TEST_F(InspectorHeaderTest, TagRowKeepsTheDateAndWholeChipsAndCountsTheRest) {
    const QStringList shortNames{"ux", "api", "ops", "qa"};
    const QStringList commonNames{"launch", "writing", "research", "design"};
    const QStringList longNames{"customer-research", "infrastructure-migration", "quarterly-planning",
                                "accessibility-review"};
    const struct {
        int tags;
        const QStringList* names;
        bool dated;
    } cases[] = {
        {0, &shortNames, false},  {1, &shortNames, false},  {2, &shortNames, false}, {2, &shortNames, true},
        {3, &shortNames, false},  {4, &shortNames, true},   {2, &commonNames, true}, {3, &commonNames, false},
        {1, &longNames, false},   {2, &longNames, false},   {2, &longNames, true},   {3, &longNames, false},
        {4, &longNames, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 tags %2%3")
                         .arg(c.tags)
                         .arg(c.names->first())
                         .arg(c.dated ? ", dated" : "")
                         .toStdString());
        startWithCardA(c.dated);
        const QStringList names = c.names->mid(0, c.tags);
        tagCard(names);
        CardDetailInspector& view = showInspector("A");
        QApplication::processEvents();

        // The date keeps its words, always.
        const QString words = c.dated ? dueDateInfo(QStringLiteral("2026-12-16"))->label : "Set due date";
        EXPECT_TRUE(view.dueDateButton()->textLabel()->isVisible());
        EXPECT_EQ(view.dueDateButton()->textLabel()->text(), words);
        EXPECT_EQ(view.dueDateButton()->button()->accessibleName(),
                  c.dated ? "Due: " + words : QStringLiteral("Add due date"));

        // Two chips (fewer with fewer tags), the first tags in order, each
        // with its whole name up to 16 characters, shorter only on the tags'
        // own line; the rest counted by the button.
        const QList<TagChip*> chips = view.tagChips();
        ASSERT_LE(chips.size(), std::min<int>(c.tags, CardInspectorHeaderRules::kVisibleTags));
        for (int i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips.at(i)->tag().name, names.at(i));
            const int length = chips.at(i)->maxNameLength();
            EXPECT_TRUE(length == CardInspectorHeaderRules::kTagNameLength || view.header()->tagsOnOwnLine())
                << "shortened in the control row";
            EXPECT_EQ(chips.at(i)->nameLabel()->text(), TagChip::displayName(names.at(i), length));
            EXPECT_EQ(chips.at(i)->width(), chips.at(i)->sizeHint().width());
            EXPECT_EQ(chips.at(i)->nameLabel()->width(), chips.at(i)->nameLabel()->sizeHint().width());
        }
        const int hidden = c.tags - int(chips.size());
        EXPECT_EQ(view.header()->tagButtonText(), hidden > 0 ? "+" + QString::number(hidden) : "Add tag");
        EXPECT_EQ(view.tagButton()->accessibleName(), hidden > 0 ? "All tags" : "Add tag");
        if (hidden > 0) {
            EXPECT_EQ(view.tagButton()->toolTip(), plainToolTip(names.join(", ")));
        }

        // Left to right, whole, not overlapping, inside the margins: the
        // controls' row, then the tags in it or on their own line below it.
        const auto box = [&](QWidget* widget) {
            return QRect(widget->mapTo(view.header(), QPoint(0, 0)), widget->size());
        };
        QList<QWidget*> tagRow;
        for (TagChip* chip : chips)
            tagRow << chip;
        tagRow << view.tagButton();
        const bool ownLine = view.header()->tagsOnOwnLine();
        QList<QList<QWidget*>> lines{{view.dueDateButton()->button()}};
        if (ownLine) {
            lines.first() << view.runButton() << view.moreButton() << view.closeButton();
            lines << tagRow;
        } else {
            lines.first() << tagRow << view.runButton() << view.moreButton() << view.closeButton();
        }
        int lineBottom = 0;
        for (const QList<QWidget*>& line : lines) {
            int right = 16;
            int bottom = 0;
            for (QWidget* widget : line) {
                SCOPED_TRACE(widget->metaObject()->className());
                ASSERT_TRUE(widget->isVisible());
                const QRect placed = box(widget);
                EXPECT_GE(placed.left(), right);
                EXPECT_GE(placed.top(), lineBottom);
                EXPECT_GE(placed.width(), widget->sizeHint().width());
                right = placed.right() + 1;
                bottom = std::max(bottom, placed.bottom() + 1);
            }
            EXPECT_LE(right, CardDetailInspector::kWidth - 16);
            lineBottom = bottom;
        }

        // A line of their own only for want of room: the date, the tags and
        // the three icons with their gaps are wider than the row.
        const auto hint = [](QWidget* widget) { return widget->sizeHint().width(); };
        int rowNeeds = 16 + hint(view.dueDateButton()) + hint(view.runButton()) + hint(view.moreButton()) +
                       hint(view.closeButton()) + 16 + 4 * 8;
        for (QWidget* widget : tagRow)
            rowNeeds += hint(widget) + 8;
        EXPECT_EQ(ownLine, rowNeeds > CardDetailInspector::kWidth) << rowNeeds;
        // A chip went to the count only for want of room on the tags' line:
        // one more chip, every chip at its shortest name, and the button's
        // change are wider than the line.
        if (int(chips.size()) < std::min<int>(c.tags, CardInspectorHeaderRules::kVisibleTags)) {
            EXPECT_TRUE(ownLine);
            const QFontMetrics buttonMetrics(Theme::label13Medium());
            const QString now = view.header()->tagButtonText();
            const QString then = hidden > 1 ? "+" + QString::number(hidden - 1) : QStringLiteral("Add tag");
            const int growth = buttonMetrics.horizontalAdvance(then) - buttonMetrics.horizontalAdvance(now) +
                               (hidden > 1 ? 0 : 12 + 4);
            int needed = 16 + hint(view.tagButton()) + growth + 16;
            for (int i = 0; i <= chips.size(); ++i) {
                const Tag tag{QString(), names.at(i), QStringLiteral("#3b82f6")};
                needed += TagChip(tag, TagChip::Size::compact, [] {}, TagChip::kShortestName).sizeHint().width() + 8;
            }
            EXPECT_GT(needed, CardDetailInspector::kWidth) << "a chip counted with room for it";
        }

        // Narrower, then back: the same chips and count come back.
        QStringList shownNames;
        for (TagChip* chip : view.tagChips())
            shownNames << chip->nameLabel()->text();
        const QString button = view.header()->tagButtonText();
        view.setFixedWidth(CardDetailInspector::kWidth - 120);
        QApplication::processEvents();
        view.setFixedWidth(CardDetailInspector::kWidth);
        QApplication::processEvents();
        QStringList again;
        for (TagChip* chip : view.tagChips())
            again << chip->nameLabel()->text();
        EXPECT_EQ(again, shownNames);
        EXPECT_EQ(view.header()->tagButtonText(), button);
    }
}

// Two long tags and a date in December: the date keeps its words and both
// tags show as chips with their first 16 characters, with "Add tag" after
// them.
TEST_F(InspectorHeaderTest, ACrowdedHeaderKeepsTheDateAndBothChips) {
    addStored(thisWeek, {"A"});
    store->updateCard("A", [](Card& card) { card.dueDate = QStringLiteral("2026-12-16"); });
    tagCard({"customer-research", "infrastructure-migration"});
    CardDetailInspector& view = showInspector("A");
    QApplication::processEvents();
    EXPECT_TRUE(view.dueDateButton()->textLabel()->isVisible());
    EXPECT_EQ(view.dueDateButton()->textLabel()->text(), dueDateInfo(QStringLiteral("2026-12-16"))->label);
    ASSERT_EQ(view.tagChips().size(), 2);
    EXPECT_EQ(view.tagChips().first()->nameLabel()->text(), QString::fromUtf8("customer-resear\u2026"));
    EXPECT_EQ(view.tagChips().last()->nameLabel()->text(), QString::fromUtf8("infrastructure-\u2026"));
    EXPECT_EQ(view.header()->tagButtonText(), "Add tag");
}

// The meeting line leads with the waveform symbol.
TEST_F(InspectorHeaderTest, MeetingLineLeadsWithTheWaveform) {
    Card card = makeCard("M1", inbox);
    card.source = CardSource::granola;
    card.sourceMeetingTitle = QStringLiteral("Pricing review");
    ASSERT_TRUE(store->addCard(card));
    reloadNow();
    CardDetailInspector& view = showInspector("M1");
    QLabel* symbol = view.header()->sourceSymbol();
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisible());
    // No transcript file: drawn in the secondary colour, as the words are.
    EXPECT_EQ(symbol->pixmap().toImage(),
              Symbols::pixmap("waveform", 8, QFont::Normal, Theme::textSecondary().resolved(),
                              symbol->devicePixelRatioF())
                  .toImage());
    const QRect text = view.sourceLine()->contentsRect();
    EXPECT_LE(symbol->geometry().right() + 5, text.left() + 1);
    EXPECT_EQ(view.sourceLine()->text(), QString::fromUtf8("From Granola · Pricing review"));
}

// The run button follows the card's session as it moves, a session that
// the button's own panel did not start included.
TEST_F(InspectorHeaderTest, RunIconFollowsTheSessionPhase) {
    installStandInClaudeCode();
    scriptFakeAdapter(SessionFixture::handshake() +
                      QStringList{"read", "read", "sleep 600",
                                  SessionFixture::reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    addStored(thisWeek, {"A"});
    CardDetailInspector& view = showInspector("A");
    EXPECT_EQ(view.runButton()->symbol(), "play.fill");

    AgentSessionRegistry& registry = AgentSessionRegistry::shared();
    ACPSessionController* session = registry.controller("A");
    session->start(storedCard("A"), scratchDir("workspace"), std::nullopt);
    ASSERT_EQ(session->phase().kind, PhaseKind::launching) << session->phase().message.toStdString();
    EXPECT_EQ(view.runButton()->symbol(), "waveform");
    EXPECT_EQ(view.runButton()->color().resolved(), Theme::accentText().resolved());
    ASSERT_TRUE(waitUntil([&] { return session->phase().kind == PhaseKind::running; }, 10000));
    EXPECT_EQ(view.runButton()->symbol(), "waveform");
    ASSERT_TRUE(waitUntil([&] { return session->phase().kind == PhaseKind::ready; }, 10000));
    EXPECT_EQ(view.runButton()->symbol(), "play.fill");
    EXPECT_EQ(view.runButton()->color().resolved(), Theme::textSecondary().resolved());
    session->stop();
    EXPECT_EQ(session->phase().kind, PhaseKind::ended);
    EXPECT_EQ(view.runButton()->symbol(), "play.fill");
    registry.stopAndRemove("A");
}

// A click on a tag row leaves the keyboard in the search field: a new name
// typed next and Return create that tag.
TEST_F(InspectorHeaderTest, ClickingATagKeepsTheSearchFieldFocused) {
    TagPickerPopover* picker = openPicker();
    ASSERT_TRUE(picker);
    TagPickerRowView* row = picker->rowFor(plan.id);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(storedCard("A").tags.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");

    QTest::keyClicks(nullptr, "launch"); // wherever the keyboard focus is
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    QApplication::processEvents();
    QStringList names;
    for (const Tag& tag : storedCard("A").tags)
        names << tag.name;
    EXPECT_EQ(names, QStringList({"plan", "launch"}));
    // Each creation clears the query and shows in the header at once: as a
    // chip, or counted beside the chips the row has room for.
    const auto countsTheRest = [&] {
        const int hidden = int(storedCard("A").tags.size() - inspector->tagChips().size());
        return hidden > 0 ? "+" + QString::number(hidden) : QStringLiteral("Add tag");
    };
    EXPECT_EQ(picker->searchField()->text(), QString());
    EXPECT_GE(inspector->tagChips().size(), 1);
    EXPECT_EQ(inspector->header()->tagButtonText(), countsTheRest());
    for (const char* name : {"docs", "ops"}) {
        QTest::keyClicks(nullptr, name);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(picker->searchField()->text(), QString()) << name;
    }
    EXPECT_EQ(storedCard("A").tags.size(), 4);
    EXPECT_GE(inspector->tagChips().size(), 1);
    EXPECT_EQ(inspector->header()->tagButtonText(), countsTheRest());
}

// Shift+F10 with a row chosen by the arrows opens that row's menu, with
// Rename…, Change color… and Delete tag, not the search field's Undo and Cut.
TEST_F(InspectorHeaderTest, ShiftF10OpensTheChosenRowsMenu) {
    ContextMenuKey::install(); // as the program has it
    TagPickerPopover* picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->searchField()->hasFocus(); }));
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QMenu* menu = nullptr;
    QTest::keyClick(picker->searchField(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, QStringList({"Rename…", "Change color…", "Delete tag"}));
    // Beside the row it is about.
    const QRect row = picker->rowFor(plan.id)->rect().translated(picker->rowFor(plan.id)->mapToGlobal(QPoint()));
    EXPECT_LT(std::abs(menu->geometry().top() - row.bottom()), 40) << menu->geometry().top() << " " << row.bottom();
    menu->close();
}

// Every action of the tag picker by keys, and where the keys rest after
// each: Tab and Shift+Tab go round the search field, the chosen row and its
// Rename, Change color and Delete buttons, the rename field and Cancel, the
// swatches and the create button, in screen order; the arrows move between
// rows; Return and Space act. Nothing else takes the keys on the way.
TEST_F(InspectorHeaderTest, EveryTagPickerActionIsReachedByKeys) {
    ButtonReturnKey::install(); // as the program has it
    store->findOrCreateTag("ux", "#ef4444");
    TagPickerPopover* picker = openPicker();
    ASSERT_TRUE(picker);
    const QString ux = store->findOrCreateTag("ux", "#ef4444").id;
    const auto row = [&](const QString& id) -> QWidget* { return picker->rowFor(id); };
    const auto search = [&]() -> QWidget* { return picker->searchField(); };
    const auto renameButton = [&] { return picker->rowFor(plan.id)->renameButton(); };
    const auto recolorButton = [&] { return picker->rowFor(plan.id)->recolorButton(); };
    const auto trash = [&]() -> QWidget* { return picker->rowFor(plan.id)->trashButton(); };
    const auto swatch = [&](int i) -> QWidget* { return picker->rowFor(plan.id)->swatches().value(i); };
    QString recolored;
    QStringList chosen; // the card's tags after Space
    const struct Step {
        const char* what;
        int key; // 0: `text` is typed
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget*()> lands;
        const char* text = nullptr;
    } steps[] = {
        {"Tab to the first row", Qt::Key_Tab, {}, [&] { return row(plan.id); }},
        {"Down to the next", Qt::Key_Down, {}, [&] { return row(ux); }},
        {"Down stays on the last", Qt::Key_Down, {}, [&] { return row(ux); }},
        {"Up", Qt::Key_Up, {}, [&] { return row(plan.id); }},
        {"Up from the first to the field", Qt::Key_Up, {}, search},
        {"Tab", Qt::Key_Tab, {}, [&] { return row(plan.id); }},
        {"Tab to Rename", Qt::Key_Tab, {}, [&]() -> QWidget* { return renameButton(); }},
        {"Tab to Change color", Qt::Key_Tab, {}, [&]() -> QWidget* { return recolorButton(); }},
        {"Tab to Delete", Qt::Key_Tab, {}, trash},
        {"Tab round to the field", Qt::Key_Tab, {}, search},
        {"Shift+Tab back to Delete", Qt::Key_Backtab, Qt::ShiftModifier, trash},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, [&]() -> QWidget* { return recolorButton(); }},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, [&]() -> QWidget* { return renameButton(); }},
        {"Return on Rename", Qt::Key_Return, {}, [&]() -> QWidget* { return picker->rowFor(plan.id)->renameField(); }},
        {"a new name typed", 0, {}, [&]() -> QWidget* { return picker->rowFor(plan.id)->renameField(); }, "launch"},
        {"Return renames, on the row", Qt::Key_Return, {}, [&] { return row(plan.id); }},
        {"Space chooses the tag", Qt::Key_Space, {}, [&] {
             for (const Tag& tag : storedCard("A").tags)
                 chosen << tag.name;
             return row(plan.id);
         }},
        {"Tab", Qt::Key_Tab, {}, [&]() -> QWidget* { return renameButton(); }},
        {"Tab", Qt::Key_Tab, {}, [&]() -> QWidget* { return recolorButton(); }},
        {"Return on Change color, its first swatch", Qt::Key_Return, {}, [&] { return swatch(0); }},
        {"Tab to the next swatch", Qt::Key_Tab, {}, [&] { return swatch(1); }},
        {"Return colours it, on the row", Qt::Key_Return, {}, [&] {
             recolored = picker->rowFor(plan.id)->tag().color;
             return row(plan.id);
         }},
        {"Tab", Qt::Key_Tab, {}, [&]() -> QWidget* { return renameButton(); }},
        {"Return on Rename", Qt::Key_Return, {}, [&]() -> QWidget* { return picker->rowFor(plan.id)->renameField(); }},
        {"Tab to Cancel", Qt::Key_Tab, {}, [&]() -> QWidget* { return picker->rowFor(plan.id)->cancelButton(); }},
        {"Return on Cancel, back on Rename", Qt::Key_Return, {}, [&]() -> QWidget* { return renameButton(); }},
        {"Return on Rename", Qt::Key_Return, {}, [&]() -> QWidget* { return picker->rowFor(plan.id)->renameField(); }},
        {"Escape leaves the rename only", Qt::Key_Escape, {}, [&]() -> QWidget* { return renameButton(); }},
        {"Tab", Qt::Key_Tab, {}, [&]() -> QWidget* { return recolorButton(); }},
        {"Tab", Qt::Key_Tab, {}, trash},
        {"Return deletes, on the row that took its place", Qt::Key_Return, {}, [&] { return row(ux); }},
        {"typing on a row goes on in the field", 0, {}, search, "road"},
        {"Tab to the create button", Qt::Key_Tab, {}, [&]() -> QWidget* { return picker->createButton(); }},
        {"Return, its first swatch", Qt::Key_Return, {}, [&]() -> QWidget* {
             return picker->createSwatches()->findChildren<TagColorSwatch*>().value(0);
         }},
        {"Shift+Tab back to the create button", Qt::Key_Backtab, Qt::ShiftModifier,
         [&]() -> QWidget* { return picker->createButton(); }},
        {"Tab", Qt::Key_Tab, {}, [&]() -> QWidget* {
             return picker->createSwatches()->findChildren<TagColorSwatch*>().value(0);
         }},
        {"Return creates, back in the field", Qt::Key_Return, {}, search},
    };
    QStringList passed;
    const auto describe = [](QWidget* w) {
        return w ? QString::fromLatin1(w->metaObject()->className()) + " \"" + w->accessibleName() + "\""
                 : QStringLiteral("nothing");
    };
    QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, qApp,
                                            [&](QWidget*, QWidget* now) { passed << describe(now); });
    for (const Step& step : steps) {
        passed.clear();
        if (step.key)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(step.key), step.modifiers);
        else
            QTest::keyClicks(QApplication::focusWidget(), step.text);
        QApplication::processEvents();
        QWidget* expected = step.lands();
        ASSERT_TRUE(expected) << step.what;
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << step.what << ": on " << describe(QApplication::focusWidget()).toStdString() << ", not "
            << describe(expected).toStdString();
        for (const QString& on : passed)
            EXPECT_EQ(on, describe(expected)) << step.what << ": passed " << passed.join(", ").toStdString();
        EXPECT_TRUE(expected->isVisible()) << step.what;
    }
    QObject::disconnect(watch);
    // Renamed, chosen, recoloured and deleted; road made and chosen.
    QStringList names;
    for (const Tag& tag : store->allTags())
        names << tag.name;
    EXPECT_EQ(names, QStringList({"road", "ux"}));
    QStringList onCard;
    for (const Tag& tag : storedCard("A").tags)
        onCard << tag.name;
    EXPECT_EQ(onCard, QStringList({"road"}));
    EXPECT_EQ(recolored, tagPalette().at(1));
    EXPECT_EQ(chosen, QStringList{"launch"}) << "Return in the rename field chose the tag too";
}

// The same in the light or the dark appearance, for what is pictured in both.
class InspectorHeaderLook : public InspectorHeaderTest, public ::testing::WithParamInterface<ColorScheme> {
public:
    void SetUp() override {
        InspectorHeaderTest::SetUp();
        setUpLook(GetParam());
    }
};

// The tag picker's own Tab stops draw the focus ring: a row, a swatch.
TEST_P(InspectorHeaderLook, TagPickerRowsAndSwatchesShowTheFocusRing) {
    TagPickerPopover* picker = openPicker();
    ASSERT_TRUE(picker);
    QTest::keyClick(picker->searchField(), Qt::Key_Tab);
    TagPickerRowView* row = picker->rowFor(plan.id);
    ASSERT_EQ(QApplication::focusWidget(), row);
    expectFocusRing(row, "tag picker row");
    row->setFocus(Qt::TabFocusReason);
    picker->model().beginRecolor(plan);
    QWidget* swatch = row->swatches().value(0);
    ASSERT_TRUE(swatch && swatch->isVisible());
    swatch->setFocus(Qt::TabFocusReason);
    expectFocusRing(swatch, "tag picker swatch");
}

INSTANTIATE_TEST_SUITE_P(Appearances, InspectorHeaderLook, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

// The create button spans the list: a click near its right edge takes it.
// The rename row's "Cancel" is drawn in the secondary foreground.
TEST_F(InspectorHeaderTest, CreateButtonTakesClicksAcrossTheWidthAndCancelIsSecondary) {
    TagPickerPopover* picker = openPicker();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->searchField(), "roadmap");
    StyledButton* create = picker->createButton();
    ASSERT_TRUE(create->isVisible());
    QWidget* list = picker->scrollArea()->widget();
    EXPECT_EQ(create->width(), list->width());
    const QPoint nearRight = create->mapTo(list, QPoint(create->width() - 3, create->height() / 2));
    clickAt(list, nearRight);
    EXPECT_EQ(picker->model().pendingCreateName(), "roadmap");
    EXPECT_TRUE(picker->createSwatches()->isVisible());

    picker->searchField()->clear();
    picker->model().beginRename(plan);
    TagPickerRowView* row = picker->rowFor(plan.id);
    ASSERT_TRUE(row && row->cancelButton());
    EXPECT_TRUE(row->cancelButton()->isVisible());
    EXPECT_EQ(row->cancelButton()->shownLabelColor(), Theme::textSecondary().resolved());
    EXPECT_NE(row->cancelButton()->shownLabelColor(), Theme::textPrimary().resolved());
}

// The relative times of the activity feed move on while the inspector stays
// open, and nothing is scheduled while it is hidden.
TEST_F(InspectorHeaderTest, ActivityTimesRefreshWhileShown) {
    Card card = makeCard("M1", inbox);
    card.source = CardSource::granola;
    card.sourceMeetingTitle = QStringLiteral("Pricing review");
    card.createdAt = now - 3600;
    db().insertCard(card);
    db().insertCardEvent("M1", CardEvent::Kind::moved, CardEvent::Actor::claude, QStringLiteral("Doing"),
                         now - 2);
    reloadNow();
    CardDetailInspector& view = showInspector("M1");
    ActivityFeedView* feed = qobject_cast<ActivityFeedView*>(view.activitySection());
    ASSERT_TRUE(feed && feed->isVisible());
    // The rows' times as last worded (also while hidden, when no row is on screen).
    auto times = [&] { return QStringList{feed->rows()->time(0), feed->rows()->time(1)}; };
    EXPECT_EQ(feed->times(), times()) << "both rows are on screen";
    EXPECT_EQ(times(), QStringList({"1 hr. ago", "now"}));
    now += 4;
    clock.advance(4000);
    EXPECT_EQ(times(), QStringList({"1 hr. ago", "6 sec. ago"}));
    now += 120;
    clock.advance(120000);
    EXPECT_EQ(times(), QStringList({"1 hr. ago", "2 min. ago"}));

    const int pending = clock.pendingCount();
    host->hide();
    EXPECT_EQ(clock.pendingCount(), pending - 1) << "hidden: the next refresh is called off";
    now += 3600;
    clock.advance(3600000);
    EXPECT_EQ(times(), QStringList({"1 hr. ago", "2 min. ago"}));
    host->show();
    QApplication::processEvents();
    EXPECT_EQ(times(), QStringList({"2 hr. ago", "1 hr. ago"}));
}

} // namespace
