// The inspector's keys against where the focus is: a tile just clicked on
// the board, the inspector itself, the title, the description. The board and
// the inspector share one window, as in the program.
#include "BoardGuiFixture.h"
#include "ui/editor/core/EditorCoreTestSupport.h"

#include "ui/board/CardDetailInspector.h"
#include "ui/board/DueDateButton.h"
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
        }
        // The title loses its last word only to its own Ctrl+Backspace.
        if (c.effect == Effect::deletesWord)
            EXPECT_EQ(inspector->titleField()->toPlainText(), textBefore.left(textBefore.lastIndexOf(' ') + 1)) << what;
        else
            EXPECT_EQ(inspector->titleField()->toPlainText(), textBefore) << what;
        store->setConfirmRequest(std::nullopt);
        inspector->dueDateButton()->presented().setValue(false);
    }
}
