// The inspector's keys against where the focus is: a tile just clicked on
// the board, the inspector itself, the title, the description. The board and
// the inspector share one window, as in the program.
#include "BoardGuiFixture.h"
#include "ui/editor/core/EditorCoreTestSupport.h"

#include "ui/board/CardDetailInspector.h"
#include "ui/board/DueDateButton.h"
#include "ui/board/LinkedFileRow.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"

#include <QDateTime>
#include "ui/components/DroppedKeySign.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/TextEditingKeys.h"

#include <QHBoxLayout>
#include <QTest>
#include <QTextEdit>

using namespace vantle;
using namespace vantle::test;

namespace {

enum class Focus { tile, inspector, title, description };

const char* name(Focus focus) {
    switch (focus) {
    case Focus::tile:
        return "tile";
    case Focus::inspector:
        return "inspector";
    case Focus::title:
        return "title";
    case Focus::description:
        return "description";
    }
    return "";
}

class InspectorKeys : public BoardGui {
protected:
    // The board with card A's inspector beside it, focus placed as asked.
    void open(Focus focus) {
        inspector.reset();
        window.reset();
        store->setSelectedCardId(std::nullopt);
        window = std::make_unique<Backdrop>();
        auto* row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        board = new BoardView(*store, window.get());
        row->addWidget(board, 1);
        window->resize(1280 + CardDetailInspector::kWidth, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        if (focus == Focus::tile) {
            CardView* tile = column(thisWeek).list()->tileFor("A");
            ASSERT_TRUE(tile);
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        } else {
            store->setSelectedCardId(QStringLiteral("A"));
        }
        ASSERT_EQ(store->selectedCardId(), QStringLiteral("A"));
        inspector = std::make_unique<CardDetailInspector>(
            *store, *shownCard("A"), [this] { store->setSelectedCardId(std::nullopt); }, clock, window.get());
        window->layout()->addWidget(inspector.get());
        inspector->show();
        QApplication::processEvents();
        if (focus == Focus::inspector)
            inspector->setFocus();
        else if (focus == Focus::title)
            inspector->titleField()->setFocus();
        else if (focus == Focus::description)
            inspector->descriptionField()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        inspector.reset();
        BoardGui::TearDown();
    }

    ManualScheduler clock;
    std::unique_ptr<CardDetailInspector> inspector;
};

} // namespace

TEST_F(InspectorKeys, EachKeyDoesItsJobWhereverTheFocusIs) {
    // As the program does at its start.
    TextEditingKeys::install();
    addStored(thisWeek, {"A", "B"});
    enum class Effect { datePicker, deleteQuestion, selects, closes, blurs, deletesWord, nothing };
    const struct {
        Focus focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        Effect effect;
        const char* selectedAfter; // nullptr: none
        AppSection section = AppSection::board;
    } cases[] = {
        // Ctrl+D never looks at the focus.
        {Focus::tile, Qt::Key_D, Qt::ControlModifier, Effect::datePicker, "A"},
        {Focus::inspector, Qt::Key_D, Qt::ControlModifier, Effect::datePicker, "A"},
        {Focus::title, Qt::Key_D, Qt::ControlModifier, Effect::datePicker, "A"},
        {Focus::description, Qt::Key_D, Qt::ControlModifier, Effect::datePicker, "A"},
        // Ctrl+Backspace is a text's own (a word back); elsewhere it asks
        // to delete the card; on the files screen only from the inspector
        // itself, the rest being the files' Move to Trash.
        {Focus::tile, Qt::Key_Backspace, Qt::ControlModifier, Effect::deleteQuestion, "A"},
        {Focus::inspector, Qt::Key_Backspace, Qt::ControlModifier, Effect::deleteQuestion, "A"},
        {Focus::title, Qt::Key_Backspace, Qt::ControlModifier, Effect::deletesWord, "A"},
        {Focus::description, Qt::Key_Backspace, Qt::ControlModifier, Effect::nothing, "A"},
        {Focus::tile, Qt::Key_Backspace, Qt::ControlModifier, Effect::nothing, "A", AppSection::files},
        {Focus::inspector, Qt::Key_Backspace, Qt::ControlModifier, Effect::deleteQuestion, "A", AppSection::files},
        {Focus::title, Qt::Key_Backspace, Qt::ControlModifier, Effect::deletesWord, "A", AppSection::files},
        // The arrows move the selection unless a text field takes them.
        {Focus::tile, Qt::Key_Down, Qt::NoModifier, Effect::selects, "B"},
        {Focus::inspector, Qt::Key_Down, Qt::NoModifier, Effect::selects, "B"},
        {Focus::title, Qt::Key_Down, Qt::NoModifier, Effect::selects, "A"},
        {Focus::description, Qt::Key_Down, Qt::NoModifier, Effect::selects, "A"},
        // Escape leaves a text field first, and closes otherwise.
        {Focus::tile, Qt::Key_Escape, Qt::NoModifier, Effect::closes, nullptr},
        {Focus::inspector, Qt::Key_Escape, Qt::NoModifier, Effect::closes, nullptr},
        {Focus::title, Qt::Key_Escape, Qt::NoModifier, Effect::blurs, "A"},
        {Focus::description, Qt::Key_Escape, Qt::NoModifier, Effect::blurs, "A"},
    };
    for (const auto& c : cases) {
        const std::string what =
            std::string(name(c.focus)) + " " + QKeySequence(c.key | c.modifiers).toString().toStdString();
        store->setActiveSection(c.section);
        open(c.focus);
        ASSERT_FALSE(HasFatalFailure()) << what;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << what;
        const QString textBefore = inspector->titleField()->toPlainText();
        QTest::keyClick(focused, Qt::Key(c.key), c.modifiers);
        QApplication::processEvents();

        EXPECT_EQ(inspector->dueDateButton()->presented().value(), c.effect == Effect::datePicker) << what;
        EXPECT_EQ(store->confirmRequest().has_value(), c.effect == Effect::deleteQuestion) << what;
        EXPECT_EQ(store->selectedCardId(),
                  c.selectedAfter ? std::optional<QString>(c.selectedAfter) : std::optional<QString>())
            << what;
        if (c.effect == Effect::blurs) {
            EXPECT_FALSE(inspector->textFieldHasFocus()) << what;
            // The keys rest on the inspector's next control, ringed, not on
            // the panel; a second Escape closes the inspector from there.
            auto* now = qobject_cast<InteractiveButton*>(QApplication::focusWidget());
            EXPECT_TRUE(now && inspector->isAncestorOf(now) && now->hasKeyboardFocus())
                << what << ": the keys are on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            if (now) {
                QTest::keyClick(now, Qt::Key_Escape);
                EXPECT_FALSE(store->selectedCardId()) << what << ": a second Escape";
            }
        }
        // The title loses its last word only to its own Ctrl+Backspace.
        if (c.effect == Effect::deletesWord) {
            EXPECT_EQ(inspector->titleField()->toPlainText(), textBefore.left(textBefore.lastIndexOf(' ') + 1)) << what;
        }
        else
            EXPECT_EQ(inspector->titleField()->toPlainText(), textBefore) << what;
        store->setConfirmRequest(std::nullopt);
        inspector->dueDateButton()->presented().setValue(false);
    }
}

// Return ends the title's editing only: the words typed after it in the
// same breath reach no button ("Open Files" would switch screens); each is
// dropped with a sign, and the arrows and Escape still act on the card.
TEST_F(InspectorKeys, ReturnInTheTitleLeavesTheKeysWithNoButton) {
    addStored(thisWeek, {"A", "B"});
    int signs = 0;
    DroppedKeySign::replaceForTesting([&] { ++signs; });
    open(Focus::title);
    ASSERT_FALSE(HasFatalFailure());
    QTest::keyClicks(inspector->titleField(), QStringLiteral(" more"));
    QTest::keyClick(inspector->titleField(), Qt::Key_Return);
    EXPECT_FALSE(inspector->textFieldHasFocus());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus, inspector.get()) << focus->metaObject()->className() << " has the keys";
    QTest::keyClicks(focus, QStringLiteral("x y"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    DroppedKeySign::replaceForTesting({});
    EXPECT_EQ(signs, 4);
    EXPECT_FALSE(store->pendingSection()) << "a button after the title was pressed";
    EXPECT_EQ(storedCard("A").title, QStringLiteral("Card A more"));
    EXPECT_EQ(inspector->titleField()->toPlainText(), QStringLiteral("Card A more"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("B"));
}

// Tab is text in the description; Ctrl+Tab and Ctrl+Shift+Tab take the
// keyboard out of it, forwards and backwards.
TEST_F(InspectorKeys, TheDescriptionTakesTabAsTextAndCtrlTabLeavesIt) {
    addStored(thisWeek, {"A", "B"});
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool leaves;
        bool forwards;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, false, true},
        {Qt::Key_Tab, Qt::ControlModifier, true, true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true, false},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, true, false},
    };
    for (const auto& c : cases) {
        const std::string what = QKeySequence(c.key | c.modifiers).toString().toStdString();
        inspector.reset(); // writes what it holds
        store->updateCard("A", [](Card& card) { card.description.reset(); });
        open(Focus::description);
        ASSERT_FALSE(HasFatalFailure()) << what;
        QTextEdit* description = inspector->descriptionField();
        ASSERT_TRUE(description->hasFocus()) << what;
        QTest::keyClick(description, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(description->hasFocus(), !c.leaves) << what;
        EXPECT_EQ(description->toPlainText(), c.leaves ? QString() : QStringLiteral("\t")) << what;
        if (!c.leaves)
            continue;
        // Where the keys went: after the description in the focus chain, or
        // before it.
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now) << what;
        bool after = false;
        for (QWidget* w = description->nextInFocusChain(); w != description; w = w->nextInFocusChain()) {
            if (w == now)
                break;
            if (w == inspector->titleField()) // the title comes before
                after = true;
        }
        EXPECT_EQ(!after, c.forwards) << what << " went to " << now->metaObject()->className();
    }
}

// The header's run and more buttons and a linked file's buttons are on the
// Tab path; so an agent run can be started from the keyboard.
TEST_F(InspectorKeys, TabReachesTheRunMoreAndFileButtons) {
    addStored(thisWeek, {"A", "B"});
    FileEntry file;
    file.id = QStringLiteral("F1");
    file.folderPath = QDir::tempPath();
    file.relativePath = QStringLiteral("plan.md");
    file.title = QStringLiteral("Plan");
    db().insertFileEntry(file);
    db().linkFile("A", file.id, false);
    reloadNow();
    open(Focus::inspector);
    ASSERT_FALSE(HasFatalFailure());
    LinkedFileRow* row = inspector->fileRow("F1");
    ASSERT_TRUE(row);
    QSet<QWidget*> visited;
    QWidget* focused = QApplication::focusWidget();
    for (int i = 0; i < 60 && focused; ++i) {
        // Tab is text in the description.
        QTest::keyClick(focused, Qt::Key_Tab,
                        focused == inspector->descriptionField() ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::processEvents();
        focused = QApplication::focusWidget();
        visited.insert(focused);
    }
    const struct {
        const char* what;
        QWidget* widget;
    } wanted[] = {{"Run with Claude", inspector->runButton()},
                  {"More actions", inspector->moreButton()},
                  {"Open in Files", row->openButton()},
                  {"Show in File Manager", row->revealButton()},
                  {"Unlink", row->unlinkButton()}};
    for (const auto& w : wanted)
        EXPECT_TRUE(visited.contains(w.widget)) << w.what;
    EXPECT_TRUE(inspector->descriptionField()->toPlainText().isEmpty());
}

// Ctrl+D gives the calendar the keys: the arrows move the day, Page Up and
// Page Down the month, Return picks; Escape closes it. Either way the keys
// go back to the title.
TEST_F(InspectorKeys, TheDueDateCalendarIsUsedByKeys) {
    addStored(thisWeek, {"A", "B"});
    const QDate today = QDateTime::fromSecsSinceEpoch(qint64(Clock::now())).date();
    const struct {
        const char* what;
        QList<Qt::Key> keys;
        std::optional<QDate> picked;
    } cases[] = {
        {"right", {Qt::Key_Right, Qt::Key_Return}, today.addDays(1)},
        {"down twice", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, today.addDays(14)},
        {"left, up", {Qt::Key_Left, Qt::Key_Up, Qt::Key_Return}, today.addDays(-8)},
        {"next month", {Qt::Key_PageDown, Qt::Key_Return}, today.addMonths(1)},
        {"two months back", {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Return}, today.addMonths(-2)},
        {"escape", {Qt::Key_Right, Qt::Key_Escape}, std::nullopt},
    };
    for (const auto& c : cases) {
        store->updateCard("A", [](Card& card) { card.dueDate.reset(); });
        open(Focus::title);
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        QTest::keyClick(inspector->titleField(), Qt::Key_D, Qt::ControlModifier);
        QApplication::processEvents();
        MonthCalendarView* calendar = inspector->dueDateButton()->calendar();
        ASSERT_TRUE(calendar) << c.what;
        ASSERT_TRUE(waitUntil([&] { return calendar->hasFocus(); })) << c.what;
        for (const Qt::Key key : c.keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target) << c.what;
            QTest::keyClick(target, key);
            QApplication::processEvents();
        }
        EXPECT_TRUE(waitUntil([&] { return !inspector->dueDateButton()->presented().value(); })) << c.what;
        EXPECT_EQ(storedCard("A").dueDate,
                  c.picked ? std::optional<QString>(c.picked->toString(Qt::ISODate)) : std::nullopt)
            << c.what;
        EXPECT_TRUE(waitUntil([&] { return inspector->titleField()->hasFocus(); })) << c.what;
    }
}

// Every control of the calendar by keys: Tab goes from the days to
// "Remove due date", round to the month's arrows and back to the days, and
// Shift+Tab the other way; Delete or Backspace on the days clears the date.
TEST_F(InspectorKeys, EveryCalendarControlIsReachedByKeys) {
    addStored(thisWeek, {"A", "B"});
    for (const Qt::Key clear : {Qt::Key_Delete, Qt::Key_Backspace}) {
        store->updateCard("A", [](Card& card) { card.dueDate = QStringLiteral("2030-01-15"); });
        open(Focus::title);
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(inspector->titleField(), Qt::Key_D, Qt::ControlModifier);
        QApplication::processEvents();
        DueDateButton* due = inspector->dueDateButton();
        MonthCalendarView* calendar = due->calendar();
        ASSERT_TRUE(calendar && due->removeButton());
        ASSERT_TRUE(waitUntil([&] { return calendar->hasFocus(); }));
        const QList<QWidget*> round = {due->removeButton(), calendar->previousButton(), calendar->nextButton(),
                                       calendar};
        for (QWidget* expected : round) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected)
                << (expected->accessibleName().isEmpty() ? "the days" : qPrintable(expected->accessibleName()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), calendar->nextButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), calendar);
        QTest::keyClick(calendar, clear);
        EXPECT_TRUE(waitUntil([&] { return !due->presented().value(); }));
        EXPECT_FALSE(storedCard("A").dueDate);
    }
}

// A calendar opened by a click gives the keys back, as it closes, to the
// due-date button that opened it, never to the inspector around it: with
// the focus ring when a key closed it (Escape, Return on a day, Delete,
// "Remove due date" by keys), without it when a click did. Opened by Ctrl+D
// from the title, the title gets them back. Nothing else of the window
// takes them on the way.
TEST_F(InspectorKeys, TheCalendarGivesTheKeysBackToWhatOpenedIt) {
    KeyboardUse::install(); // as the program has it
    addStored(thisWeek, {"A", "B"});
    enum class Close { escape, returnOnADay, clickADay, deleteKey, removeByKeys, removeByClick };
    const struct {
        const char* what;
        bool byClick; // opened by a click on the button, else Ctrl+D in the title
        Close close;
        bool ringed;
    } cases[] = {
        {"click, Escape", true, Close::escape, true},
        {"click, Return on a day", true, Close::returnOnADay, true},
        {"click, a day clicked", true, Close::clickADay, false},
        {"click, Delete", true, Close::deleteKey, true},
        {"click, Remove due date by keys", true, Close::removeByKeys, true},
        {"click, Remove due date clicked", true, Close::removeByClick, false},
        {"Ctrl+D, Escape", false, Close::escape, false},
        {"Ctrl+D, a day clicked", false, Close::clickADay, false},
    };
    for (const auto& c : cases) {
        store->updateCard("A", [](Card& card) { card.dueDate = QStringLiteral("2030-01-15"); });
        open(Focus::title);
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        DueDateButton* due = inspector->dueDateButton();
        if (c.byClick)
            QTest::mouseClick(due->button(), Qt::LeftButton);
        else
            QTest::keyClick(inspector->titleField(), Qt::Key_D, Qt::ControlModifier);
        QApplication::processEvents();
        MonthCalendarView* calendar = due->calendar();
        ASSERT_TRUE(calendar) << c.what;
        ASSERT_TRUE(waitUntil([&] { return calendar->hasFocus(); })) << c.what;
        QWidget* main = window.get();
        QStringList passed;
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, qApp, [&](QWidget*, QWidget* now) {
                if (now && now->window() == main)
                    passed << (now->accessibleName().isEmpty() ? QString::fromLatin1(now->metaObject()->className())
                                                               : now->accessibleName());
            });
        switch (c.close) {
        case Close::escape:
            QTest::keyClick(calendar, Qt::Key_Escape);
            break;
        case Close::returnOnADay:
            QTest::keyClick(calendar, Qt::Key_Return);
            break;
        case Close::clickADay:
            QTest::mouseClick(calendar->cellFor(QDate(2030, 1, 20)), Qt::LeftButton);
            break;
        case Close::deleteKey:
            QTest::keyClick(calendar, Qt::Key_Delete);
            break;
        case Close::removeByKeys:
            QTest::keyClick(calendar, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), due->removeButton()) << c.what;
            QTest::keyClick(due->removeButton(), Qt::Key_Space);
            break;
        case Close::removeByClick:
            QTest::mouseClick(due->removeButton(), Qt::LeftButton);
            break;
        }
        EXPECT_TRUE(waitUntil([&] { return !due->presented().value(); })) << c.what;
        QWidget* expected = c.byClick ? static_cast<QWidget*>(due->button()) : inspector->titleField();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == expected; }))
            << c.what << ": on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        spin(50);
        if (c.byClick) {
            EXPECT_EQ(due->button()->hasKeyboardFocus(), c.ringed) << c.what;
        }
        QObject::disconnect(watch);
        for (const QString& on : passed)
            EXPECT_EQ(on, expected->accessibleName()) << c.what << ": passed " << passed.join(", ").toStdString();
    }
}

// Closed by Escape, or its card deleted, the inspector hands the keys to the
// card's tile, or to the tile that took the deleted card's place; when the
// column is left empty, to its "Add a card" (the Inbox has none, and its
// title cannot be renamed: the next column's).
TEST_F(InspectorKeys, ClosingGivesTheKeysBackToTheBoard) {
    const struct {
        const char* what;
        QString column;
        QStringList cards;
        bool deletes;
        const char* focused; // a tile, else the column's own control
    } cases[] = {
        {"escape", thisWeek, {"A", "B"}, false, "A"},
        {"delete, the next card", thisWeek, {"A", "B"}, true, "B"},
        {"delete a middle card, the next one", thisWeek, {"Z", "A", "B"}, true, "B"},
        {"delete the last card, the one before", thisWeek, {"Z", "A"}, true, "Z"},
        {"delete the only card, Add a card", thisWeek, {"A"}, true, nullptr},
        {"delete the Inbox's only card, the next column's Add a card", inbox, {"A"}, true, nullptr},
    };
    for (const auto& c : cases) {
        execute(db(), QStringLiteral("DELETE FROM cards"));
        reloadNow();
        addStored(c.column, c.cards);
        open(Focus::inspector);
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        if (c.deletes) {
            QTest::keyClick(inspector.get(), Qt::Key_Backspace, Qt::ControlModifier);
            ASSERT_TRUE(store->confirmRequest()) << c.what;
            const ConfirmRequest request = *store->confirmRequest();
            store->setConfirmRequest(std::nullopt);
            request.action();
        } else {
            QTest::keyClick(inspector.get(), Qt::Key_Escape);
        }
        EXPECT_FALSE(store->selectedCardId()) << c.what;
        ColumnView& view = column(c.column);
        QWidget* wanted = c.focused           ? static_cast<QWidget*>(view.list()->tileFor(c.focused))
                          : c.column == inbox ? static_cast<QWidget*>(column(thisWeek).footButton())
                                              : static_cast<QWidget*>(view.footButton());
        ASSERT_TRUE(wanted) << c.what;
        EXPECT_TRUE(waitUntil([&] { return wanted->hasFocus(); }))
            << c.what << ": "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
    }
}
