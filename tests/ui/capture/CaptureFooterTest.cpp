// The capture window on a laptop screen at a large scale: the sheet scrolls
// and its footer, Cancel and Save, stays whole below it.
#include "CaptureScreenFixture.h"

#include "ui/capture/SnippetCaptureSheetModel.h"
#include "ui/components/StyledButton.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace vantle {
namespace {

using test::waitUntil;

class CaptureFooterTest : public ::testing::Test, public test::CaptureScreenFixture {};

// The room the window gets, in logical pixels, on 1280 × 800 and 1366 × 768
// at 1.5 and 2 (the screen's free area less the window's frame), and once
// more with a save failure's line making the sheet taller.
TEST_F(CaptureFooterTest, CancelAndSaveStayWholeWhereTheSheetScrolls) {
    Appearance::shared().setScheme(ColorScheme::dark);
    reader->text = QStringLiteral("A line selected on the desktop");
    ASSERT_TRUE(captureAndShow());
    SnippetCaptureWindow* captureWindow = window();
    const struct {
        const char* what;
        int height;
    } rooms[] = {
        {"1280x800 at 1.5", 514}, {"1366x768 at 1.5", 493}, {"1280x800 at 2", 387}, {"1366x768 at 2", 371}};
    for (const bool failed : {false, true}) {
        if (failed) {
            ASSERT_NO_FATAL_FAILURE(registerBlockedNotesFolder());
            sheet()->model().save();
            ASSERT_FALSE(sheet()->errorLabel()->isHidden());
        }
        for (const auto& room : rooms) {
            SCOPED_TRACE(std::string(room.what) + (failed ? ", a save failed" : ""));
            captureWindow->setFixedHeight(room.height);
            QApplication::processEvents();
            QScrollArea* scroll = captureWindow->scrollArea();
            const QRect shown(scroll->viewport()->mapTo(captureWindow, QPoint(0, 0)),
                              scroll->viewport()->size());
            for (QWidget* button : {static_cast<QWidget*>(sheet()->cancelButton()),
                                    static_cast<QWidget*>(sheet()->saveButton())}) {
                SCOPED_TRACE(button->accessibleName().toStdString());
                ASSERT_TRUE(button->isVisible());
                const QRect placed(button->mapTo(captureWindow, QPoint(0, 0)), button->size());
                EXPECT_TRUE(captureWindow->rect().contains(placed)) << "cut by the window's edge";
                EXPECT_FALSE(shown.intersects(placed)) << "under the part that scrolls";
                EXPECT_GE(button->height(), button->sizeHint().height());
            }
            // The sheet's every other part is reached by scrolling.
            QScrollBar* bar = scroll->verticalScrollBar();
            EXPECT_EQ(bar->maximum(), std::max(0, sheet()->height() - scroll->viewport()->height()));
        }
    }
    EXPECT_GT(window()->scrollArea()->verticalScrollBar()->maximum(), 0)
        << "never scrolled: nothing was tried";
    test::saveScreenshot(captureWindow->grab().toImage(), QStringLiteral("capture-small-screen"),
                         ColorScheme::dark);

    // Escape on Save, now in the footer, still cancels.
    sheet()->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet()->saveButton(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !captureWindow->isVisible(); }));
}

} // namespace
} // namespace vantle
