// Keys typed after a command that opens a text are held from every widget
// and typed, in order, into the text once it is ready; without a text they
// go where the focus is.
#include "ui/components/TypingHold.h"

#include "ui/components/DroppedKeySign.h"

#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QCoroTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

class TypingHoldTest : public testing::Test {
protected:
    void SetUp() override {
        DroppedKeySign::replaceForTesting([this] { ++signs; });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(text);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        before->setFocus();
    }

    void TearDown() override { DroppedKeySign::replaceForTesting({}); }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    QLineEdit* text = new QLineEdit;
    TypingHold hold{nullptr, 200};
    int signs = 0;
};

TEST_F(TypingHoldTest, KeysWaitForTheTextAndGoInInOrder) {
    hold.begin();
    QTest::keyClicks(before, QStringLiteral("quick"));
    QTest::keyClick(before, Qt::Key_Left);
    QTest::keyClicks(before, QStringLiteral("1"));
    EXPECT_EQ(before->text(), QString()) << "held from the widget with the focus";
    EXPECT_EQ(hold.heldCount(), 7);
    text->setText(QStringLiteral("# Note "));
    text->setFocus();
    hold.deliverTo(text);
    EXPECT_EQ(text->text(), QStringLiteral("# Note quic1k"));
    EXPECT_FALSE(hold.isHolding());
    QTest::keyClicks(text, QStringLiteral("z"));
    EXPECT_EQ(text->text(), QStringLiteral("# Note quic1zk")) << "no longer held, typed at the caret";
}

// The command ended without a text (no folder, a failed write): the keys
// go where the focus is. A claimed hold waits for its text.
TEST_F(TypingHoldTest, WithoutATextTheKeysGoToTheFocus) {
    hold.begin();
    QTest::keyClicks(before, QStringLiteral("ab"));
    hold.endUnlessClaimed();
    EXPECT_EQ(before->text(), QStringLiteral("ab"));

    hold.begin();
    hold.claim();
    QTest::keyClicks(before, QStringLiteral("cd"));
    hold.endUnlessClaimed();
    EXPECT_TRUE(hold.isHolding());
    EXPECT_EQ(before->text(), QStringLiteral("ab"));
    hold.release();
    EXPECT_EQ(before->text(), QStringLiteral("abcd"));

    // A text that claimed the keys and gives up lets them go the same way;
    // a text of an earlier command giving up leaves this one's keys alone.
    hold.begin();
    const quint64 earlier = hold.claim();
    hold.begin();
    const quint64 claimed = hold.claim();
    QTest::keyClicks(before, QStringLiteral("ef"));
    hold.unclaim(earlier);
    EXPECT_TRUE(hold.isHolding());
    hold.unclaim(claimed);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(before->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(signs, 0);
}

// Keys kept for a text that never came (it claimed them, then a click) are
// not the next command's: its text gets only the keys typed after it, and
// the old ones are dropped with a sign.
TEST_F(TypingHoldTest, KeysKeptForATextThatNeverCameStayOutOfTheNextText) {
    hold.begin();
    hold.claim();
    QTest::keyClicks(before, QStringLiteral("stale"));
    QTest::mouseClick(&window, Qt::LeftButton);
    ASSERT_TRUE(hold.awaitsText());
    hold.begin();
    EXPECT_EQ(signs, 1);
    QTest::keyClicks(before, QStringLiteral("new"));
    text->setFocus();
    hold.deliverTo(text);
    EXPECT_EQ(text->text(), QStringLiteral("new"));
    EXPECT_EQ(before->text(), QString());
}

// Without a text to take them, the held keys never reach a button or a
// list; the commands among them still act (Ctrl+Q must quit), and the rest
// are dropped with one sign. So are the keys after one that moved the
// keyboard away from the text they were delivered to, when it moved to no
// text; to a text, they go on there.
struct NoTextCase {
    const char* name;
    bool delivered;   // delivered to the text, whose chord moves the keys; else the command ended
    bool toText;      // where the keys are then: the line before the text, else a button
    const char* line; // what the line before then holds
    int signs;
};

void PrintTo(const NoTextCase& c, std::ostream* os) {
    *os << c.name;
}

class TypingHoldWithoutText : public TypingHoldTest, public testing::WithParamInterface<NoTextCase> {};

TEST_P(TypingHoldWithoutText, KeysReachTextsAndCommandsOnly) {
    const NoTextCase& c = GetParam();
    auto* button = new QPushButton(QStringLiteral("Press"));
    window.layout()->addWidget(button);
    button->show();
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
    QWidget* elsewhere = c.toText ? static_cast<QWidget*>(before) : button;
    QAction command(&window);
    command.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    window.addAction(&command);
    int commands = 0;
    QObject::connect(&command, &QAction::triggered, [&] {
        ++commands;
        elsewhere->setFocus();
    });
    elsewhere->setFocus();
    hold.begin();
    QTest::keyClicks(elsewhere, QStringLiteral("a "));
    QTest::keyClick(elsewhere, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClicks(elsewhere, QStringLiteral("b "));
    QTest::keyClick(elsewhere, Qt::Key_Return);
    if (c.delivered) {
        text->setFocus();
        hold.deliverTo(text);
        EXPECT_EQ(text->text(), QStringLiteral("a "));
    } else {
        hold.endUnlessClaimed();
    }
    EXPECT_FALSE(hold.awaitsText());
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(presses, 0) << "a key meant for a text pressed the button";
    EXPECT_EQ(before->text(), QString::fromUtf8(c.line));
    EXPECT_EQ(signs, c.signs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingHoldWithoutText,
    testing::Values(NoTextCase{"CommandEndedOnAButton", false, false, "", 1},
                    NoTextCase{"CommandEndedInAText", false, true, "a b ", 0},
                    NoTextCase{"DeliveredThenMovedToAButton", true, false, "", 1},
                    NoTextCase{"DeliveredThenMovedToAText", true, true, "b ", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A shortcut typed among the held keys acts in its place in the order,
// where the keys go, not at once on the widget that had the focus.
TEST_F(TypingHoldTest, AChordWaitsWithTheLettersAndActsInItsPlace) {
    QAction command(&window);
    command.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    window.addAction(&command);
    QStringList textWhenActed;
    QObject::connect(&command, &QAction::triggered, [&] { textWhenActed << text->text(); });
    hold.begin();
    QTest::keyClicks(before, QStringLiteral("a"));
    QTest::keyClick(before, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(before, QStringLiteral("b"));
    EXPECT_TRUE(textWhenActed.isEmpty()) << "the chord acted while the text was on its way";
    text->setFocus();
    hold.deliverTo(text);
    EXPECT_EQ(textWhenActed, QStringList{QStringLiteral("a")});
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    EXPECT_EQ(before->text(), QString());
}

// A click or the limit stops the holding. The keys held wait for the text
// while one is coming; without one they go into the focus only while it is
// a text: a list's type-ahead never gets them.
struct LetGoCase {
    const char* name;
    bool click;       // else the limit
    bool textComing;  // the command claimed the keys
    bool focusInList; // else in the line before the text
};

void PrintTo(const LetGoCase& c, std::ostream* os) {
    *os << c.name;
}

class TypingHoldLetGo : public TypingHoldTest, public testing::WithParamInterface<LetGoCase> {};

TEST_P(TypingHoldLetGo, HeldKeysReachOnlyAText) {
    const LetGoCase& c = GetParam();
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("alpha"), QStringLiteral("delta")});
    window.layout()->addWidget(list);
    list->setCurrentRow(0);
    list->show();
    QWidget* focus = c.focusInList ? static_cast<QWidget*>(list) : before;
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    hold.begin();
    if (c.textComing)
        hold.claim();
    QTest::keyClicks(focus, QStringLiteral("de"));
    if (c.click)
        QTest::mouseClick(&window, Qt::LeftButton);
    else
        ASSERT_TRUE(test::waitUntil([&] { return !hold.isHolding(); }, 5000));
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(list->currentRow(), 0) << "the list's type-ahead took held letters";
    QTest::keyClicks(before, QStringLiteral("x"));
    if (c.textComing) {
        EXPECT_EQ(before->text(), QStringLiteral("x")) << "typed after the hold stopped, where the person typed";
        EXPECT_TRUE(hold.awaitsText());
        text->setFocus();
        hold.deliverTo(text);
        EXPECT_EQ(text->text(), QStringLiteral("de"));
    } else {
        EXPECT_EQ(before->text(), c.focusInList ? QStringLiteral("x") : QStringLiteral("dex"));
        EXPECT_FALSE(hold.awaitsText());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingHoldLetGo,
                         testing::Values(LetGoCase{"ClickWhileTheTextComes", true, true, true},
                                         LetGoCase{"LimitWhileTheTextComes", false, true, true},
                                         LetGoCase{"ClickWithoutTextFromAList", true, false, true},
                                         LetGoCase{"LimitWithoutTextFromAList", false, false, true},
                                         LetGoCase{"ClickWithoutTextFromAText", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

QCoro::Task<void> runUntil(const bool* finish) {
    while (!*finish)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

// A command that ends without claiming the keys sends them to a focused
// text only; while it runs, a click keeps them for the text it may open.
TEST_F(TypingHoldTest, ARunningCommandKeepsTheKeysPastAClick) {
    bool finish = false;
    hold.holdWhile([&finish] { return runUntil(&finish); });
    QTest::keyClicks(before, QStringLiteral("kept"));
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_TRUE(hold.awaitsText());
    EXPECT_EQ(before->text(), QString());
    finish = true;
    // No text came: into the focused text they go.
    ASSERT_TRUE(test::waitUntil([&] { return !hold.awaitsText(); }, 5000));
    EXPECT_EQ(before->text(), QStringLiteral("kept"));
}

} // namespace
} // namespace vantle
