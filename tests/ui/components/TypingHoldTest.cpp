// Keys typed after a command that opens a text are held from every widget
// and typed, in order, into the text once it is ready; without a text they
// go where the focus is.
#include "ui/components/TypingHold.h"

#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

class TypingHoldTest : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(text);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        before->setFocus();
    }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    QLineEdit* text = new QLineEdit;
    TypingHold hold{nullptr, 200};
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
}

// A click ends the hold, the keys before it going first; a hold nothing
// ends lets its keys go after its limit.
TEST_F(TypingHoldTest, AClickOrTheLimitEndsTheHold) {
    hold.begin();
    hold.claim();
    QTest::keyClicks(before, QStringLiteral("xy"));
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(before->text(), QStringLiteral("xy"));

    before->setFocus();
    hold.begin();
    hold.claim();
    QTest::keyClicks(before, QStringLiteral("z"));
    EXPECT_EQ(before->text(), QStringLiteral("xy"));
    EXPECT_TRUE(test::waitUntil([&] { return before->text() == QStringLiteral("xyz"); }, 5000));
    EXPECT_FALSE(hold.isHolding());
}

} // namespace
} // namespace vantle
