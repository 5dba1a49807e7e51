// Keys left on a menu bar (Escape out of a menu opened by Alt and its
// letter) go back to the text that had them when the window is left: back in
// it, typing goes on in that text, not into the bar.
#include "ui/components/MenuBarFocusReturn.h"

#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace vantle {
namespace {

class MenuBarFocusReturnTest : public testing::Test {
protected:
    void SetUp() override {
        window.setCentralWidget(text);
        window.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
        MenuBarFocusReturn::install(window.menuBar());
        for (QWidget* shown : {static_cast<QWidget*>(&window), &other}) {
            shown->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        }
        QApplication::setActiveWindow(&window);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("ab"));
    }

    // Alt+E opens the Edit menu, Escape closes it: the bar keeps the keys.
    void leaveTheKeysOnTheBar() {
        QTest::keyClick(text, Qt::Key_E, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_TRUE(menu) << "Alt+E opened no menu";
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_FALSE(QApplication::activePopupWidget());
        ASSERT_EQ(QApplication::focusWidget(), window.menuBar());
    }

    // Another window takes the keyboard, then this one again.
    void switchAwayAndBack() {
        QApplication::setActiveWindow(&other);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    QMainWindow window;
    QLineEdit* text = new QLineEdit;
    QWidget other;
};

TEST_F(MenuBarFocusReturnTest, KeysLeftOnTheBarAreBackInTheTextAfterAnotherWindow) {
    ASSERT_NO_FATAL_FAILURE(leaveTheKeysOnTheBar());
    switchAwayAndBack();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, text) << "the keys are on " << (focus ? focus->metaObject()->className() : "nothing");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    EXPECT_EQ(text->text(), QStringLiteral("abcd"));
}

} // namespace
} // namespace vantle
