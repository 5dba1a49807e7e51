// The keyboard's focus ring shows only once the keys are in use: Qt passes
// the focus on with the Tab reason when the focused control is hidden, which
// after a click must not draw a ring.
#include "support/TestUtil.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/StyledButton.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

class KeyboardUseRing : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook();
        auto* row = new QHBoxLayout(&window);
        first = new StyledButton(ButtonStyle::secondary(), QStringLiteral("First"), &window);
        second = new StyledButton(ButtonStyle::secondary(), QStringLiteral("Second"), &window);
        third = new StyledButton(ButtonStyle::secondary(), QStringLiteral("Third"), &window);
        row->addWidget(first);
        row->addWidget(second);
        row->addWidget(third);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The focus on `from`, then `from` hidden: Qt hands the focus on.
    void hideFocused(QWidget* from) {
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return from->hasFocus(); }));
        from->hide();
        ASSERT_TRUE(test::waitUntil([&] { return !from->hasFocus() && QApplication::focusWidget(); }));
    }

    QWidget window;
    StyledButton* first = nullptr;
    StyledButton* second = nullptr;
    StyledButton* third = nullptr;
};

TEST_F(KeyboardUseRing, AControlHiddenUnderAClickPassesTheFocusOnWithoutARing) {
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(KeyboardUse::shared().inUse());
    hideFocused(first);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_FALSE(second->hasKeyboardFocus()) << "a ring after a click";

    hideFocused(second);
    ASSERT_TRUE(third->hasFocus());
    EXPECT_FALSE(third->hasKeyboardFocus()) << "a ring after a click";
}

TEST_F(KeyboardUseRing, OnceAKeyIsPressedTheRingFollowsTheFocus) {
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Control);
    EXPECT_FALSE(KeyboardUse::shared().inUse()) << "a modifier alone, as held for a click";
    QTest::keyClick(&window, Qt::Key_F13);
    EXPECT_TRUE(KeyboardUse::shared().inUse());
    hideFocused(first);
    EXPECT_TRUE(second->hasKeyboardFocus());
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(test::waitUntil([&] { return third->hasFocus(); }));
    EXPECT_TRUE(third->hasKeyboardFocus());

    // A click puts the keys away again.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(KeyboardUse::shared().inUse());
}

} // namespace
