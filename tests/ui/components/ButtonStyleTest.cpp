/*
 * Checks button styles as plain values, without showing a widget: their sizes, their colours and
 * how they react to pressing, hovering and disabling. The size test takes the metrics of each size
 * and expects the themed styles built for that size to agree with them. Colours are mostly
 * compared with Theme entries, so a changed theme colour carries through, except where a literal
 * tint or alpha is pinned. Parts a style doesn't supply, such as a fill, label colour or hover
 * animation, come back empty.
 */
#include "ui/components/ButtonStyle.h"
#include "ui/components/Theme.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

TEST(ButtonStyle, MetricsPerSize) {
    struct Case {
        ThemedButtonSize size;
        ThemedButtonMetrics metrics;
    };
    // Each row gives the label's pixel size, horizontal padding, vertical padding and minimum
    // height, in that order.
    const Case cases[] = {
        {ThemedButtonSize::compact, {13, 12, 4, 24}},
        {ThemedButtonSize::regular, {14, 16, 8, 32}},
        {ThemedButtonSize::large, {16, 32, 14, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThemedButtonMetrics::of(c.size), c.metrics);
        const QFont font = ThemedButtonMetrics::of(c.size).labelFont();
        EXPECT_EQ(font.pixelSize(), c.metrics.labelFontSize);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        // Every style on the themed scale pads and sizes alike.
        for (const ButtonStyle& style : {ButtonStyle::primary(c.size), ButtonStyle::secondary(c.size),
                                         ButtonStyle::tertiaryFill(c.size),
                                         ButtonStyle::menuChrome(MenuChromeTier::secondary, c.size)}) {
            // For compact, a 50 by 10 label gives 74 by 24: the width is 50 + 2 * 12, and 10 + 2 *
            // 4 = 18 is below the minimum height. A label 60 high gives 68.
            const QMargins p = style.padding();
            EXPECT_EQ(p, QMargins(c.metrics.horizontalPadding, c.metrics.verticalPadding,
                                  c.metrics.horizontalPadding, c.metrics.verticalPadding));
            // A one-line label: the minimum height wins; width is label plus padding.
            EXPECT_EQ(style.sizeForLabel(QSize(50, 10)),
                      QSize(50 + 2 * c.metrics.horizontalPadding, c.metrics.minimumHeight));
            // A tall label makes the button taller.
            EXPECT_EQ(style.sizeForLabel(QSize(50, 60)).height(), 60 + 2 * c.metrics.verticalPadding);
        }
    }
}

TEST(ButtonStyle, ToolbarIconIsAlwaysThirtyByTwentySix) {
    const ButtonStyle style = ButtonStyle::toolbarIcon();
    // The label's size is ignored both ways: a small icon doesn't shrink the button and a larger
    // one doesn't stretch it.
    EXPECT_EQ(style.sizeForLabel(QSize(12, 12)), QSize(30, 26));
    EXPECT_EQ(style.sizeForLabel(QSize(60, 40)), QSize(30, 26));
}

TEST(ButtonStyle, ColoursPerStyle) {
    using S = ColorScheme;
    const ButtonStyle primary = ButtonStyle::primary();
    EXPECT_EQ(primary.labelColor(), Theme::onAccent());
    EXPECT_EQ(primary.fill(false), Theme::accentLime());
    // The fill is the same for both flags; the change on hover comes from the separate layer
    // checked next.
    EXPECT_EQ(primary.fill(true), Theme::accentLime());
    // The tolerance leaves room for alpha stored in 8 bits: 0.08 * 255 rounds to 20, and 20 / 255
    // is about 0.0784.
    EXPECT_NEAR(primary.hoverLayer()->resolved(S::dark).alphaF(), 0.08, 0.002);
    // rgb() reports the colour as opaque, so this compares the tint alone and leaves the alpha to
    // the check above.
    EXPECT_EQ(primary.hoverLayer()->resolved(S::dark).rgb(), QColor(0x1a, 0x1a, 0x1a).rgb());
    EXPECT_NEAR(primary.border()->resolved(S::light).alphaF(), 0.2, 0.002);
    EXPECT_EQ(primary.border()->resolved(S::light).rgb(), QColor(0xa8, 0xd8, 0x30).rgb());

    const ButtonStyle secondary = ButtonStyle::secondary();
    EXPECT_EQ(secondary.labelColor(), Theme::textPrimary());
    EXPECT_EQ(secondary.fill(false), Theme::surface());
    EXPECT_EQ(secondary.hoverLayer(), Theme::washStrong());
    EXPECT_EQ(secondary.border(), Theme::wash());

    // The menu chrome borrows the themed looks exactly.
    const ButtonStyle chromePrimary = ButtonStyle::menuChrome(MenuChromeTier::primary);
    EXPECT_EQ(chromePrimary.fill(false), primary.fill(false));
    EXPECT_EQ(chromePrimary.hoverLayer(), primary.hoverLayer());
    EXPECT_EQ(chromePrimary.border(), primary.border());
    EXPECT_EQ(chromePrimary.labelColor(), primary.labelColor());
    EXPECT_EQ(ButtonStyle::menuChrome(MenuChromeTier::secondary).fill(false), Theme::surface());

    EXPECT_EQ(ButtonStyle::tertiary(TertiaryButtonTone::destructive).labelColor(), Theme::dangerText());
    EXPECT_EQ(ButtonStyle::tertiary(TertiaryButtonTone::neutral).labelColor(), Theme::textPrimary());
    // Empty even with the flag set, unlike tertiaryFill below, which has a wash in both states.
    EXPECT_FALSE(ButtonStyle::tertiary().fill(true));
    EXPECT_EQ(ButtonStyle::tertiary().labelFont()->pixelSize(), 14);
    EXPECT_EQ(ButtonStyle::tertiary().labelFont()->weight(), QFont::Normal);

    EXPECT_EQ(ButtonStyle::tertiaryFill().fill(false), Theme::wash());
    EXPECT_EQ(ButtonStyle::tertiaryFill().fill(true), Theme::washStrong());
    for (const ButtonStyle& style : {ButtonStyle::toolbarIcon(), ButtonStyle::menuHoverWash()}) {
        EXPECT_FALSE(style.fill(false));
        EXPECT_EQ(style.fill(true), Theme::washStrong());
    }
    // The plain style leaves the caller's label alone.
    EXPECT_FALSE(ButtonStyle::interactivePlain().labelColor());
    EXPECT_FALSE(ButtonStyle::interactivePlain().labelFont());
    EXPECT_FALSE(ButtonStyle::interactivePlain().fill(true));
}

TEST(ButtonStyle, PressDisabledAndHoverFeedbackPerStyle) {
    struct Case {
        ButtonStyle style;
        // The first two hold at full press; disabledOpacity holds whatever the press progress is.
        qreal pressedScale, pressedOpacity, disabledOpacity;
        bool fadesHover;
    };
    // The primary menu chrome shares the primary button's colours and hover fade but not its press
    // or disabled feedback, so its row differs from the first one. The toolbar icon shrinks when
    // pressed but keeps full opacity.
    const Case cases[] = {
        {ButtonStyle::primary(), 0.97, 0.88, 0.4, true},
        {ButtonStyle::secondary(ThemedButtonSize::large), 0.97, 0.88, 0.4, true},
        {ButtonStyle::interactivePlain(), 0.97, 0.88, 0.4, false},
        {ButtonStyle::tertiary(TertiaryButtonTone::destructive), 0.97, 0.88, 0.4, false},
        {ButtonStyle::tertiaryFill(), 0.97, 0.88, 0.4, false},
        {ButtonStyle::toolbarIcon(), 0.95, 1.0, 1.0, false},
        {ButtonStyle::menuHoverWash(), 1.0, 1.0, 1.0, false},
        {ButtonStyle::menuChrome(MenuChromeTier::primary), 1.0, 1.0, 1.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.style.scale(1), c.pressedScale);
        EXPECT_DOUBLE_EQ(c.style.scale(0), 1.0);
        EXPECT_DOUBLE_EQ(c.style.opacity(true, 1), c.pressedOpacity);
        EXPECT_DOUBLE_EQ(c.style.opacity(true, 0), 1.0);
        // Disabled opacity replaces the pressed one and isn't multiplied with it: a disabled
        // primary button stays at 0.4 at full press, not 0.4 * 0.88 = 0.352.
        EXPECT_DOUBLE_EQ(c.style.opacity(false, 0), c.disabledOpacity);
        EXPECT_DOUBLE_EQ(c.style.opacity(false, 1), c.disabledOpacity);
        EXPECT_EQ(c.style.hoverAnimation().has_value(), c.fadesHover);
        if (c.fadesHover) {
            EXPECT_EQ(c.style.hoverAnimation()->durationMs(), 150);
        }
    }
}

} // namespace
