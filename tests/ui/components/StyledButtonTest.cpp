#include "ComponentTestSupport.h"

#include "support/TestUtil.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/EdgeAutoScroll.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The desktop's default font is sized in points; the symbol must size from
// what the font resolves to, not from a pixel size it does not have.
TEST(StyledButtonSymbol, SizedFromAFontInPointsAsFromOneInPixels) {
    test::setUpLook(ColorScheme::light);
    QFont points(QString::fromLatin1(Fonts::kSystemFamily));
    points.setPointSizeF(13);
    ASSERT_EQ(points.pixelSize(), -1);
    QFont pixels(QString::fromLatin1(Fonts::kSystemFamily));
    pixels.setPixelSize(QFontInfo(points).pixelSize());

    for (const QFont& font : {points, pixels}) {
        test::Backdrop window;
        auto* button = new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("New"), &window);
        button->setFont(font);
        button->setSymbol(QStringLiteral("plus"));
        const qreal box = Symbols::boxSize(QFontInfo(font).pixelSize());
        ASSERT_GT(box, 10);
        const qreal text = QFontMetricsF(font).horizontalAdvance(QStringLiteral("New"));
        EXPECT_GE(button->sizeHint().width(), int(box + StyledButton::kSymbolSpacing + text));
        button->resize(button->sizeHint());
        window.resize(button->size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::spin(10);
        // The plus is drawn: its crossing at the symbol box's centre is ink.
        const QImage image = window.grab().toImage();
        const QPoint centre(int(box / 2), button->height() / 2);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(image.pixel(centre + QPoint(dx, dy))));
        EXPECT_LT(darkest, 100);
    }
}

// A label is shown as given: an "&" in an agent's option or a Part's text
// makes no Alt shortcut and reads back, and to a screen reader, unchanged.
TEST(StyledButtonText, AnAmpersandMakesNoMnemonic) {
    test::setUpLook(ColorScheme::light);
    const struct {
        const char* text;
        Qt::Key key;
    } cases[] = {
        {"&Allow", Qt::Key_A},
        {"Go to Data & Sync", Qt::Key_Space},
        {"R&&D", Qt::Key_D},
        {"Save &", Qt::Key_S},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        test::Backdrop window;
        auto* button = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), text, &window);
        auto* other = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QString(), &window);
        other->setText(text);
        // Set the way a pointer to any button sets it.
        auto* based = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QString(), &window);
        static_cast<QAbstractButton*>(based)->setText(text);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int clicks = 0;
        for (StyledButton* b : {button, other, based}) {
            QObject::connect(b, &QAbstractButton::clicked, &window, [&] { ++clicks; });
            EXPECT_EQ(b->text(), text) << c.text;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), text) << c.text;
        }
        QTest::keyClick(&window, c.key, Qt::AltModifier);
        test::spin(50);
        EXPECT_EQ(clicks, 0) << c.text;
    }
}

} // namespace

namespace {

bool nearColor(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// A button with the keyboard draws the theme's ring on its edge; the same
// button without it does not. A card's done box with the keyboard shows
// itself even while its card is not under the pointer.
TEST(ButtonFocusRing, KeyboardFocusDrawsTheThemeRing) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        test::setUpLook(scheme);
        test::Backdrop window;
        auto* focused = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), "Install adapter", &window);
        auto* other = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), "Install adapter", &window);
        auto* box = new DoneCheckbox(false, false, true, &window);
        focused->move(10, 10);
        other->move(10, 60);
        box->move(10, 110);
        window.resize(300, 160);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QImage boxBefore = box->grab().toImage();
        // Focus that came with the window, or by a click, shows no ring.
        other->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        const QImage clicked = other->grab().toImage();
        EXPECT_FALSE(nearColor(clicked.pixelColor(1, clicked.height() / 2), Theme::focusRing().resolved()));
        // Shift+Tab, as a person goes back.
        QTest::keyClick(other, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(focused->hasFocus());
        QApplication::processEvents();
        const QColor ring = Theme::focusRing().resolved();
        const QImage on = focused->grab().toImage();
        const QImage off = other->grab().toImage();
        const QPoint leftEdge(1, on.height() / 2);
        EXPECT_TRUE(nearColor(on.pixelColor(leftEdge), ring)) << on.pixelColor(leftEdge).name().toStdString();
        EXPECT_FALSE(nearColor(off.pixelColor(leftEdge), ring)) << off.pixelColor(leftEdge).name().toStdString();

        // The box is filled by its mark: its ring goes round it, outside.
        const QImage aroundBefore = window.grab(box->geometry().adjusted(-4, -4, 4, 4)).toImage();
        QTest::keyClick(focused, Qt::Key_Tab, Qt::ShiftModifier); // round to the last stop
        ASSERT_TRUE(box->hasFocus());
        QApplication::processEvents();
        const QImage around = window.grab(box->geometry().adjusted(-4, -4, 4, 4)).toImage();
        EXPECT_NE(around, aroundBefore) << "the focused done box draws nothing";
        EXPECT_TRUE(nearColor(around.pixelColor(1, around.height() / 2), ring))
            << around.pixelColor(1, around.height() / 2).name().toStdString();
        EXPECT_NE(box->grab().toImage(), boxBefore) << "the focused done box does not show itself";
    }
}

TEST(EdgeAutoScrollTest, StepsTowardTheNearEdgeFasterCloserToIt) {
    const QRect area(0, 0, 400, 300);
    const int e = EdgeAutoScroll::kEdge;
    const struct {
        QPoint pointer;
        QPoint step;
    } cases[] = {
        {{200, 150}, {0, 0}},
        {{-5, 150}, {0, 0}}, // outside
        {{399, 150}, {EdgeAutoScroll::kMaxStep, 0}},
        {{0, 150}, {-EdgeAutoScroll::kMaxStep, 0}},
        {{200, 0}, {0, -EdgeAutoScroll::kMaxStep}},
        {{399, 299}, {EdgeAutoScroll::kMaxStep, EdgeAutoScroll::kMaxStep}},
        {{399 - e, 150}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EdgeAutoScroll::step(area, c.pointer), c.step) << c.pointer.x() << "," << c.pointer.y();
    // Nearer the edge, not slower.
    EXPECT_GT(EdgeAutoScroll::step(area, {395, 150}).x(), EdgeAutoScroll::step(area, {360, 150}).x());
    EXPECT_GT(EdgeAutoScroll::step(area, {360, 150}).x(), 0);
}

} // namespace
