// Screenshots of the capture window and the key caps in both appearances,
// and the key caps' landing.
#include "CaptureScreenFixture.h"
#include "ui/components/ComponentTestSupport.h"

#include "support/SettledGrab.h"
#include "ui/capture/AccessibilityAlert.h"
#include "ui/capture/ShortcutsFeatureView.h"
#include "ui/capture/SnippetCaptureSheetModel.h"
#include "ui/components/StyledButton.h"
#include "ui/effects/ReduceMotion.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace vantle {
namespace {

using test::saveScreenshot;
using test::waitUntil;

class CaptureScreensTest : public ::testing::TestWithParam<ColorScheme>, public test::CaptureScreenFixture {
protected:
    void SetUp() override { Appearance::shared().setScheme(GetParam()); }

    QImage grabWindow() {
        test::spin(30);
        QImage image = window()->grab().toImage();
        // 560 wide; taller than 400 where the hints need the room.
        EXPECT_EQ(image.width(), 560);
        EXPECT_GE(image.height(), 400);
        // The screen has the room: the whole sheet shows, nothing scrolls.
        EXPECT_EQ(window()->scrollArea()->verticalScrollBar()->maximum(), 0)
            << "sheet " << sheet()->height() << ", shown " << window()->scrollArea()->viewport()->height();
        return image;
    }
};

TEST_P(CaptureScreensTest, WindowWithSelectionAndEmptyWithHints) {
    reader->text = QStringLiteral(
        "The capture reads the selection of the application in front and keeps it as a markdown note.\n\n"
        "- one folder per project\n- notes land under notes/");
    ASSERT_TRUE(captureAndShow());
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("Capture design"));
    saveScreenshot(grabWindow(), QStringLiteral("capture-prefilled"), GetParam());
    // The title field in the rounded-border style, as tall as the buttons.
    EXPECT_EQ(test::roundedFieldFaults(sheet()->titleField(), window()).join(", ").toStdString(), "");
    EXPECT_EQ(sheet()->titleField()->height(), sheet()->saveButton()->height());

    // A capture with text while the typed title waits: the question.
    reader->text = QStringLiteral("A newer selection");
    ASSERT_TRUE(captureAndShow());
    ASSERT_FALSE(sheet()->replaceRow()->isHidden());
    saveScreenshot(grabWindow(), QStringLiteral("capture-replace-question"), GetParam());
    sheet()->model().cancel();

    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    trust->trusted = false;
    coordinator().refreshTrust();
    ASSERT_TRUE(waitUntil([&] { return !sheet()->limitedCaptureRow()->isHidden(); }));
    sheet()->model().setTitle(QString());
    const QImage empty = grabWindow();
    saveScreenshot(empty, QStringLiteral("capture-empty"), GetParam());
    EXPECT_FALSE(sheet()->messageLabel()->isHidden());
    EXPECT_FALSE(sheet()->placeholder()->isHidden());

    // The failure line in the danger colour: the notes folder lies below a
    // file of the same name, so it cannot be made.
    sheet()->editor()->setPlainText(QStringLiteral("Ask Dana about the venue"));
    ASSERT_NO_FATAL_FAILURE(registerBlockedNotesFolder());
    sheet()->model().save();
    ASSERT_FALSE(sheet()->errorLabel()->isHidden());
    saveScreenshot(grabWindow(), QStringLiteral("capture-save-failed"), GetParam());
}

// Without Accessibility access and with nothing selected, the shortcut
// asks for the access first: the alert, and no capture window behind it.
TEST_P(CaptureScreensTest, AccessibilityAlertWithNoSelection) {
    trust->trusted = false;
    reader->text.reset();
    capture->capture();
    ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
    QMessageBox* box = capture->alert().box();
    EXPECT_EQ(box->text(), QString::fromLatin1(AccessibilityAlert::kMessage));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains("Open Settings") && buttons.contains("Cancel")) << buttons.join(", ").toStdString();
    EXPECT_EQ(window(), nullptr);
    saveScreenshot(test::settledGrab(*box), QStringLiteral("capture-accessibility-alert"), GetParam());
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel")
            button->click();
    EXPECT_TRUE(waitUntil([&] { return !capture->alert().box(); }));
}

TEST_P(CaptureScreensTest, KeyCapsLandOnceAndShowTheDefaultKeys) {
    ReduceMotion::shared().setDesktopAnimationsEnabled(true);
    test::Backdrop backdrop;
    backdrop.resize(400, 250);
    auto* caps = new ShortcutsFeatureView(&backdrop);
    caps->setGeometry(0, 0, 400, 250);
    EXPECT_EQ(caps->heightForWidth(400), 250);
    // The caps name the keys as this desktop does, not with the modifier glyphs.
    EXPECT_EQ(ShortcutsFeatureView::glyphs(),
              (std::array<QString, 3>{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("S")}));
    EXPECT_EQ(ShortcutsFeatureView::tilts(), (std::array<qreal, 3>{-5, 0, 5}));

    backdrop.show();
    // The landing starts with the showing; the caps come in afterwards.
    EXPECT_TRUE(caps->didLand());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(caps->landed(i));
    ASSERT_TRUE(waitUntil([&] { return caps->landed(0); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return caps->landed(2); }, 3000));
    // The spring passes 1 and settles on it.
    ASSERT_TRUE(waitUntil([&] { return caps->progress(0) == 1.0 && caps->progress(1) == 1.0 && caps->progress(2) == 1.0; }, 3000));
    test::spin(50);
    const QImage image = backdrop.grab().toImage();
    saveScreenshot(image, QStringLiteral("capture-keycaps"), GetParam());
    // Each cap's face is drawn in the surface colour at its centre-bottom.
    for (int i = 0; i < 3; ++i) {
        const QRectF cap = caps->capRect(i);
        const QColor face = image.pixelColor(QPoint(int(cap.center().x()), int(cap.bottom() - 6)));
        EXPECT_TRUE(test::near(face, Theme::surface().resolved(), 12)) << i << " " << face.name().toStdString();
    }

    // Shown again: no second landing.
    backdrop.hide();
    backdrop.show();
    test::spin(30);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(caps->progress(i), 1.0);
}

TEST_P(CaptureScreensTest, KeyCapsWithReduceMotionAreInPlaceAtOnce) {
    ReduceMotion::shared().setDesktopAnimationsEnabled(false);
    ShortcutsFeatureView caps;
    caps.resize(320, 200);
    caps.show();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(caps.landed(i));
        EXPECT_DOUBLE_EQ(caps.progress(i), 1.0);
    }
    ReduceMotion::shared().setDesktopAnimationsEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(Appearances, CaptureScreensTest, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return test::schemeName(info.param).toStdString(); });

} // namespace
} // namespace vantle
