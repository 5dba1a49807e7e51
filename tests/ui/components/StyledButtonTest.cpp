#include "ComponentTestSupport.h"

#include "support/TestUtil.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"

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

} // namespace
