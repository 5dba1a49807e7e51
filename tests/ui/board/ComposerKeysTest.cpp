// Where the keys go around a column's composer once the person has moved
// on: a composer that added a card asks for the keys again a moment later,
// and must not take them back from another screen.
#include "BoardGuiFixture.h"

#include "support/TestUtil.h"

#include <QLineEdit>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

TEST_F(BoardGui, AComposerLeftForAnotherScreenLeavesTheKeysThere) {
    show();
    auto* elsewhere = new QLineEdit(window.get());
    window->layout()->addWidget(elsewhere);
    elsewhere->show();
    ColumnView& week = column(thisWeek);
    QTest::mouseClick(week.footButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == week.composerField(); }));

    // Return, then at once another screen with a text that has the keys,
    // before the composer's own step to take them again has run.
    QTest::keyClicks(week.composerField(), QStringLiteral("Idea"));
    QTest::keyClick(week.composerField(), Qt::Key_Return);
    board->hide();
    elsewhere->setFocus();
    spin(200);
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("two"));
    EXPECT_EQ(elsewhere->text(), QStringLiteral("two"));
    EXPECT_TRUE(week.composerField()->text().isEmpty());
    const QList<Card> added = store->cardsByColumn().value(thisWeek);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().title, QStringLiteral("Idea"));
}
