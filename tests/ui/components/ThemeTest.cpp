/*
 * Pins the theme's colours, fonts, shadows and dash, tests how a colour is adjusted until it can
 * be read, and checks that the appearance reaches painted widgets, labels and menus. The first
 * tests resolve colours for a named scheme and need no window. The later ones switch Appearance,
 * then grab or read back what the widgets show. The appearance is one object for the whole
 * process, so a switch made in one test is still in force when the next begins.
 */
#include "ui/components/Theme.h"
#include "ComponentTestSupport.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/StyledButton.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace vantle;

namespace {

// This is the HSV value, the largest of the three channels, and not perceived lightness: pure blue
// counts as 1.0 although it is dark to the eye.
double brightnessOf(const QColor& color) { return color.toHsv().valueF(); }

TEST(Theme, FixedColoursAreTheSameInBothAppearances) {
    EXPECT_EQ(Theme::accentLime().resolved(ColorScheme::dark), QColor(0xda, 0xff, 0x7d));
    EXPECT_EQ(Theme::accentLime().resolved(ColorScheme::light), QColor(0xda, 0xff, 0x7d));
    EXPECT_EQ(Theme::emerald().resolved(ColorScheme::light), QColor(0x10, 0xb9, 0x81));
}

TEST(Theme, AdaptiveColoursPickTheirValueByAppearance) {
    struct Case {
        const ThemeColor& color;
        QColor dark, light;
    };
    const Case cases[] = {
        {Theme::appBackground(), QColor(0x16, 0x16, 0x16), QColor(0xe9, 0xe8, 0xe4)},
        {Theme::surface(), QColor(0x22, 0x22, 0x22), QColor(0xff, 0xff, 0xff)},
        {Theme::accentText(), QColor(0xa8, 0xd8, 0x30), QColor(0x52, 0x70, 0x18)},
        {Theme::priorityLow(), QColor(0x9c, 0xa3, 0xaf), QColor(0x7e, 0x84, 0x8e)},
        {Theme::ink(), QColor(0xff, 0xff, 0xff), QColor(0, 0, 0)},
        {Theme::dueUrgentTone().background, QColor(0x7f, 0x1d, 0x1d), QColor(0xfe, 0xe2, 0xe2)},
        {Theme::dueLaterTone().foreground, QColor(0xd1, 0xd5, 0xdb), QColor(0x4b, 0x55, 0x63)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.resolved(ColorScheme::dark), c.dark);
        EXPECT_EQ(c.color.resolved(ColorScheme::light), c.light);
    }
}

// rgb() leaves the alpha out, so colour and opacity are checked apart. The tolerance of 0.002 has
// room for an alpha rounded to 8 bits: 0.08 becomes 20/255, about 0.0784.
TEST(Theme, WashesAreWhiteInDarkAndBlackInLight) {
    const QColor washDark = Theme::wash().resolved(ColorScheme::dark);
    const QColor washLight = Theme::wash().resolved(ColorScheme::light);
    EXPECT_EQ(washDark.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(washDark.alphaF(), 0.08, 0.002);
    EXPECT_EQ(washLight.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(washLight.alphaF(), 0.08, 0.002);
    EXPECT_NEAR(Theme::washStrong().resolved(ColorScheme::dark).alphaF(), 0.12, 0.002);
    EXPECT_NEAR(Theme::washStrong().resolved(ColorScheme::light).alphaF(), 0.12, 0.002);
    EXPECT_EQ(Theme::priorityUnset(), Theme::wash());
}

TEST(Theme, PaletteIsInItsOrder) {
    const QList<QColor> expected{QColor(0xda, 0xff, 0x7d), QColor(0x7d, 0xd8, 0xff), QColor(0xc4, 0xa7, 0xff),
                                 QColor(0xff, 0x9e, 0xcf), QColor(0xff, 0xd2, 0x7d)};
    EXPECT_EQ(Theme::rainbowPalette(), expected);
}

TEST(Theme, FontsAreInterAndJetBrainsMonoInPixels) {
    const QFont label = Theme::label11Medium();
    // QFontInfo reports the font that was actually matched, so this fails if Inter isn't loaded
    // and another family is used; the QFont alone would only repeat what was asked for.
    EXPECT_EQ(QFontInfo(label).family(), QStringLiteral("Inter"));
    EXPECT_EQ(label.pixelSize(), 11);
    EXPECT_EQ(label.weight(), QFont::Medium);
    EXPECT_EQ(Theme::label11Semibold().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::label13Medium().pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Fonts::monospaced(11)).family(), QStringLiteral("JetBrains Mono"));
    EXPECT_TRUE(QFontInfo(Fonts::monospaced(11)).fixedPitch());
}

TEST(Theme, ShadowsAndDash) {
    EXPECT_NEAR(Theme::shadowInspector().color.alphaF(), 0.08, 0.002);
    EXPECT_EQ(Theme::shadowInspector().radius, 16);
    EXPECT_EQ(Theme::shadowInspector().x, -2);
    EXPECT_EQ(Theme::shadowLarge().y, 4);
    const QPen& dash = Theme::priorityUnsetDash();
    EXPECT_EQ(dash.widthF(), 1.0);
    EXPECT_EQ(dash.capStyle(), Qt::FlatCap);
    // A dash pattern counts in pen widths, so with width 1 this means 2 pixels on and 2 off. The
    // flat cap keeps it so; a square cap would add half a width at each end, making 3 on and 1
    // off.
    EXPECT_EQ(dash.dashPattern(), (QList<qreal>{2, 2}));
}

struct ContrastCase {
    ColorScheme scheme;
    QColor input;
    double expectedBrightness;
};

// The light walk lowers the brightness in steps of 0.05 until the contrast is reached. On plain
// white, grey 0.50 gives a ratio of about 4.0 and grey 0.45 about 4.8, so 0.45 is the first to
// pass there; the darker hovered chip asks for 0.35.
TEST(Theme, ContrastWalkTable) {
    const ContrastCase cases[] = {
        // White on white steps down to the first grey that reads on white
        // (0.45), then on to the first that also reads on a hovered chip.
        {ColorScheme::light, QColor(Qt::white), 0.35},
        // Already readable, but darker than the floor: clamped up.
        {ColorScheme::light, QColor::fromHsvF(0.6f, 0.8f, 0.1f), 0.2},
        // Pure blue is readable on white from the start.
        {ColorScheme::light, QColor(0, 0, 255), 1.0},
        // Too bright for the dark background's cap.
        {ColorScheme::dark, QColor::fromHsvF(0.3f, 0.5f, 0.95f), 0.9},
        // Nothing darker than 0.9 reaches 4.5 against luminance 0.15, so
        // black and the deep lime both climb to the cap.
        {ColorScheme::dark, QColor(Qt::black), 0.9},
        {ColorScheme::dark, QColor(0xa8, 0xd8, 0x30), 0.9},
    };
    for (const auto& c : cases) {
        const QColor out = Theme::contrastAdjustedColor(c.scheme, c.input);
        // The tolerance is a little over one 8-bit step, 1/255 or about 0.004, and far below the
        // 0.05 between two stops of the walk.
        EXPECT_NEAR(brightnessOf(out), c.expectedBrightness, 0.006) << c.input.name().toStdString();
        // hsvHue is -1 for white, black and greys, which have no hue to keep.
        if (c.input.toHsv().hsvHue() >= 0) {
            EXPECT_NEAR(out.toHsv().hsvHueF(), c.input.toHsv().hsvHueF(), 0.01);
        }
    }
}

TEST(Theme, ContrastWalkKeepsAlphaAndReturnsInvalidUnchanged) {
    // Yellow at full brightness is changed in both appearances, darkened on light and capped on
    // dark, so the alpha is checked on results that really went through the adjustment.
    QColor translucent(255, 255, 0);
    translucent.setAlphaF(0.4f);
    EXPECT_NEAR(Theme::contrastAdjustedColor(ColorScheme::light, translucent).alphaF(), 0.4, 0.01);
    EXPECT_NEAR(Theme::contrastAdjustedColor(ColorScheme::dark, translucent).alphaF(), 0.4, 0.01);
    EXPECT_FALSE(Theme::contrastAdjustedColor(ColorScheme::light, QColor()).isValid());
}

TEST(Theme, LightWalkResultReachesTheContrastItStopsAt) {
    // The darkest surface a chip's name lies on: a hovered raised surface.
    const QColor hovered = [] {
        // The wash is translucent, and the ratio needs the colour it leaves on the raised surface,
        // so the two are blended by hand.
        const QColor wash = Theme::washStrong().resolved(ColorScheme::light);
        const QColor page = Theme::surfaceRaised().resolved(ColorScheme::light);
        const float a = wash.alphaF();
        return QColor::fromRgbF(wash.redF() * a + page.redF() * (1 - a), wash.greenF() * a + page.greenF() * (1 - a),
                                wash.blueF() * a + page.blueF() * (1 - a));
    }();
    for (const QColor input : {QColor(0xff, 0xd2, 0x7d), QColor(0xda, 0xff, 0x7d), QColor(0x7d, 0xd8, 0xff)}) {
        const QColor out = Theme::contrastAdjustedColor(ColorScheme::light, input).toRgb();
        EXPECT_GE(Theme::contrastRatio(out, hovered), 4.5) << input.name().toStdString();
        // One step brighter would not have been readable.
        const QColor brighter = QColor::fromHsvF(out.toHsv().hsvHueF(), out.toHsv().hsvSaturationF(),
                                                 std::min(1.0f, out.toHsv().valueF() + 0.05f))
                                    .toRgb();
        // With the check above, this pins the result from both sides: dark enough to read, and no
        // darker than needed. A walk that went a step too far would pass the first check and fail
        // here.
        EXPECT_LT(Theme::contrastRatio(brighter, hovered), 4.5) << input.name().toStdString();
    }
}

// A window that paints an adaptive colour follows a switch of appearance.
TEST(Appearance, SwitchingRepaintsAdaptiveColours) {
    // resolved() without an argument reads the current scheme during the paint, which lets one
    // widget show either value; a colour resolved once and stored would stay as it was.
    class Swatch : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::surface().resolved()); }
    };
    Appearance& appearance = Appearance::shared();
    // The spy listens before the first setScheme, yet one signal is expected after dark and then
    // light. The test therefore needs dark to be in force on entry, so that setting it again is
    // silent.
    QSignalSpy spy(&appearance, &Appearance::schemeChanged);
    appearance.setScheme(ColorScheme::dark);
    Swatch swatch;
    swatch.resize(10, 10);
    EXPECT_EQ(swatch.grab().toImage().pixelColor(5, 5), QColor(0x22, 0x22, 0x22));
    appearance.setScheme(ColorScheme::light);
    EXPECT_EQ(swatch.grab().toImage().pixelColor(5, 5), QColor(0xff, 0xff, 0xff));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xe9, 0xe8, 0xe4));
    EXPECT_EQ(spy.count(), 1);
    appearance.setScheme(ColorScheme::light);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace

namespace {

// One rule for every coloured label: it draws in the colour it was given,
// wherever it lies (on a page, inside a button, on a list's viewport), in
// both appearances; and a disabled menu item is drawn dimmer than an enabled
// one, without a bright etched copy, under the desktop's own style too.
TEST(ColourRoles, ALabelDrawsInItsColourWhereverItLies) {
    vantle::test::setUpLook();
    QWidget page;
    page.resize(420, 300);
    auto* plain = new QWidget(&page);
    plain->setGeometry(0, 0, 420, 60);
    auto* button = new StyledButton(ButtonStyle::interactivePlain(), QString(), &page);
    button->setGeometry(0, 80, 420, 60);
    // A list of the program's own (its viewport takes the base role, as the
    // board's card lists do), and a scroll area's content.
    auto* cards = new QAbstractScrollArea(&page);
    cards->setGeometry(0, 160, 420, 60);
    auto* scroll = new QScrollArea(&page);
    scroll->setGeometry(0, 230, 420, 60);
    auto* list = new QWidget;
    list->resize(400, 50);
    // The scroll area takes ownership of the list and makes it a child of its viewport, so it
    // needs no parent above and no delete.
    scroll->setWidget(list);
    struct Case {
        const char* where;
        QWidget* parent;
        ThemeColor color;
    };
    const Case cases[] = {
        {"page", plain, Theme::textTertiary()},
        {"button", button, Theme::textSecondary()},
        {"list viewport", cards->viewport(), Theme::textTertiary()},
        {"list content", list, Theme::textSecondary()},
    };
    QList<QLabel*> labels;
    for (const Case& c : cases) {
        auto* label = new QLabel(QStringLiteral("No cards yet"), c.parent);
        label->setFont(Fonts::system(13, QFont::Medium));
        label->move(8, 8);
        label->adjustSize();
        // The label is given the ThemeColor and not a resolved QColor, so that it can follow the
        // switches below without being coloured again.
        colorLabel(label, c.color);
        labels << label;
    }
    // Shown after the labels are made, since a child added to a visible parent stays hidden until
    // it is shown itself.
    page.show();
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        // Lets events posted by the switch, such as palette changes and repaints, arrive before
        // the labels are read.
        QApplication::processEvents();
        for (int i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].where) + (scheme == ColorScheme::dark ? " dark" : " light"));
            EXPECT_EQ(vantle::test::shownTextColor(labels[i]), cases[i].color.resolved(scheme));
        }
    }
}

TEST(ColourRoles, ADisabledMenuItemIsDimmerThanAnEnabledOne) {
    vantle::test::setUpLook();
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        QMenu menu;
        QAction* enabled = menu.addAction(QStringLiteral("Move right"));
        QAction* disabled = menu.addAction(QStringLiteral("Move left"));
        disabled->setEnabled(false);
        menu.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage();
        // The rows are trimmed a little so that anything drawn along their edges isn't taken for
        // the text's ink.
        const QRect enabledRow = menu.actionGeometry(enabled).adjusted(2, 1, -2, -1);
        const QRect disabledRow = menu.actionGeometry(disabled).adjusted(2, 1, -2, -1);
        const QColor background = image.pixelColor(disabledRow.topLeft() + QPoint(1, 1));
        const QColor enabledInk = vantle::test::inkIn(image, enabledRow, background);
        const QColor disabledInk = vantle::test::inkIn(image, disabledRow, background);
        // Adds up the three channel differences, a plain distance that works for light ink on dark
        // and dark ink on light alike: white on 0x22 gives 3 times 221, or 663.
        const auto contrast = [&](const QColor& c) {
            return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue());
        };
        EXPECT_LT(contrast(disabledInk), contrast(enabledInk))
            << "disabled " << disabledInk.name().toStdString() << ", enabled "
            << enabledInk.name().toStdString();
        // The disabled colour is blended over the sampled background first, as it may be
        // translucent; the tolerance of 12 leaves room for smoothed glyph edges.
        EXPECT_COLOR_WITHIN(disabledInk, vantle::test::over(Theme::textDisabled().resolved(), background),
                            12);
        menu.close();
    }
}

} // namespace
