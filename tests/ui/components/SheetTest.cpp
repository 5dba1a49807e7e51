// Sheets: window-modal dialogs of their window, centred on it, without a
// maximise button, and one close handler for every way out.
#include "ComponentTestSupport.h"

#include "support/TestUtil.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/Sheet.h"
#include "ui/components/StyledButton.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace vantle {
namespace {

TEST(Sheet, EveryWayOutRunsTheCloseHandlerOnceAndFreesTheSheet) {
    const struct {
        const char* name;
        std::function<void(Sheet&)> close;
    } ways[] = {
        {"its own button", [](Sheet& sheet) { sheet.finish(); }},
        {"Escape", [](Sheet& sheet) { QTest::keyClick(sheet.content(), Qt::Key_Escape); }},
        // What the window manager's close button sends.
        {"the window manager", [](Sheet& sheet) { sheet.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QWidget owner;
        owner.setGeometry(100, 80, 900, 700);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        auto* content = new QWidget;
        content->setFocusPolicy(Qt::StrongFocus);
        content->setFixedSize(420, 300);
        QPointer<Sheet> sheet = Sheet::present(content, &owner, QStringLiteral("Set up"));
        QPointer<QWidget> contentGuard(content);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        content->setFocus();
        QSignalSpy closed(sheet.data(), &Sheet::closed);

        EXPECT_EQ(sheet->parentWidget(), &owner);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(sheet->size(), QSize(420, 300));
        EXPECT_LE((sheet->geometry().center() - owner.geometry().center()).manhattanLength(), 2);

        way.close(*sheet);
        EXPECT_EQ(closed.size(), 1);
        EXPECT_TRUE(test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull() && contentGuard.isNull();
        }));
    }
}

// A sheet opened by keys shows the ring on its first control at once; one
// opened by a click does not (the last press of the person decides).
TEST(Sheet, OpenedByKeysItsFirstControlShowsTheRing) {
    KeyboardUse::install(); // as the program has it
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "by keys" : "by a click");
        QWidget owner;
        owner.setGeometry(100, 80, 900, 700);
        auto* opener = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), "Open", &owner);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        if (byKeys)
            QTest::keyClick(&owner, Qt::Key_Space);
        else
            QTest::mouseClick(opener, Qt::LeftButton);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* first = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), "First", content);
        layout->addWidget(first);
        layout->addWidget(new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), "Second", content));
        content->setFixedSize(300, 200);
        QPointer<Sheet> sheet = Sheet::present(content, &owner, QStringLiteral("Set up"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        ASSERT_TRUE(test::waitUntil([&] { return first->hasFocus(); }));
        test::spin(50);
        EXPECT_EQ(first->hasKeyboardFocus(), byKeys);
        sheet->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A sheet is its content's size and follows it; fixed, so that no window
// manager offers to maximise or resize it.
TEST(Sheet, TakesItsContentsSizeAndFollowsIt) {
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto* content = new QWidget;
    content->setFixedWidth(440);
    auto* body = new QWidget(content);
    body->setFixedHeight(200);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
    QPointer<Sheet> sheet = Sheet::present(content, &owner, QStringLiteral("Set up"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    EXPECT_EQ(sheet->size(), QSize(440, 200));
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());

    // The content grows (an install's progress row appears): the sheet grows with it.
    body->setFixedHeight(260);
    EXPECT_TRUE(test::waitUntil([&] { return sheet->size() == QSize(440, 260); })) << sheet->size().height();
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());

    // The window is resized and moved: the sheet stays centred on it, within
    // it (frames inside the offscreen screen, since a sheet is also kept on
    // its screen).
    for (const QRect& frame : {QRect(20, 30, 760, 700), QRect(200, 150, 560, 500)}) {
        owner.setGeometry(frame);
        EXPECT_TRUE(test::waitUntil([&] { return sheet->geometry().center() == owner.geometry().center(); }))
            << "the sheet is at " << sheet->geometry().x() << "," << sheet->geometry().y();
        EXPECT_TRUE(owner.geometry().contains(sheet->geometry()));
    }
    sheet->finish();
}

} // namespace
} // namespace vantle
