/*
 * Checks that the theme's colours can be read where they are drawn, by computing contrast ratios
 * from resolved colours and, for menu separators, from grabbed pixels. The first test pins the
 * ratio function to known values, and the others rest on it, each going through both the dark and
 * the light appearance. Translucent surfaces are first flattened over what lies beneath them,
 * since a ratio only has meaning between colours that end up on screen. The menu test alone
 * switches the shared appearance; the rest pass the scheme to each colour they resolve.
 */
#include "ComponentTestSupport.h"
#include "ui/board/CardTilePaint.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/Appearance.h"
#include "ui/components/KeyHintChip.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantle;

namespace {

// Minimum contrast ratios from WCAG level AA: 4.5 for text of normal size, 3 for icons and other
// graphics.
constexpr double kText = 4.5;
constexpr double kIcon = 3.0;

// `color` laid over the opaque `under`.
QColor laidOver(const QColor& color, const QColor& under) {
    // Each channel is mixed by the alpha of the upper colour: black at alpha 0.5 over white gives
    // 0.5 in each channel. The result is opaque, so it can serve as the lower layer of a further
    // call.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
                            float(color.greenF() * a + under.greenF() * (1 - a)),
                            float(color.blueF() * a + under.blueF() * (1 - a)));
}

// The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so black and white give
// 1.05 / 0.05 = 21, the largest possible, and equal colours give 1. The grey 0x76 lies just above
// the 4.5 that text needs.
TEST(ThemeContrast, RatioOfKnownPairs) {
    EXPECT_NEAR(Theme::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Theme::contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    EXPECT_NEAR(Theme::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // A translucent colour counts as what it shows over its background.
    QColor halfBlack(Qt::black);
    halfBlack.setAlphaF(0.5);
    EXPECT_NEAR(Theme::contrastRatio(halfBlack, Qt::white),
                Theme::contrastRatio(QColor(0x80, 0x80, 0x80), Qt::white), 0.05);
}

// Every text and icon colour of the screens against the surfaces it is drawn
// on, in both appearances.
TEST(ThemeContrast, EveryTextAndIconColourReadsOnItsBackground) {
    // One row pairs a foreground with each background it may lie on, and `what` names the place on
    // screen for the failure message. A colour put to a new use needs its background added here,
    // or the new pairing goes unchecked.
    struct Case {
        std::string what;
        ThemeColor foreground;
        std::vector<ThemeColor> backgrounds;
        double minimum;
    };
    const std::vector<ThemeColor> pages{Theme::surface(),          Theme::surfaceRaised(), Theme::appBackground(),
                                        Theme::columnBackground(), Theme::subtleSurface(), Theme::heroBackground()};
    const std::vector<ThemeColor> cards{Theme::surface(), Theme::surfaceRaised()};
    const ThemeColor white = ThemeColor::fixed(Qt::white);
    const auto washOf = [](const ThemeColor& tone, qreal opacity) { return tone.withOpacity(opacity); };
    const std::vector<Case> cases{
        {"primary text", Theme::textPrimary(), pages, kText},
        {"secondary text", Theme::textSecondary(), pages, kText},
        {"tertiary text: placeholders, captions, paths, section headers", Theme::textTertiary(), pages, kText},
        {"accent text: links, the nudge's heading", Theme::accentText(),
         {Theme::surface(), Theme::surfaceRaised(), Theme::accentWash(), Theme::columnBackground(),
          Theme::appBackground(), Theme::subtleSurface(), Theme::heroBackground()},
         kText},
        {"links: Sign in to enable, Open Claude settings", Theme::linkText(), pages, kText},
        {"danger text", Theme::dangerText(), pages, kText},
        {"warning text", Theme::warningText(), pages, kText},
        {"success text", Theme::successText(), pages, kText},
        {"warning notice and badge", Theme::warningText(),
         {washOf(Theme::warning(), 0.08), washOf(Theme::warning(), 0.12)}, kText},
        {"label on the lime", Theme::onAccent(), {Theme::accentLime()}, kText},
        {"label on a peach sticky card", Theme::onAccent(), {Theme::peach()}, kText},
        {"selected day, toast, command block", white, {Theme::inverseSurface()}, kText},
        {"error toast, Move to Trash, the memory notice", white, {Theme::dangerFill()}, kText},
        {"command text and copy icon", white.withOpacity(0.7), {Theme::inverseSurface()}, kText},
        {"copied check", Theme::success(), {Theme::inverseSurface()}, kIcon},
        {"urgent due chip", Theme::dueUrgentTone().foreground, {Theme::dueUrgentTone().background}, kText},
        {"soon due chip", Theme::dueSoonTone().foreground, {Theme::dueSoonTone().background}, kText},
        {"later due chip", Theme::dueLaterTone().foreground, {Theme::dueLaterTone().background}, kText},
        {"decision badge", Theme::decisionBadgeForeground(), {Theme::decisionBadgeBackground()}, kText},
        {"text file badge", Theme::fileBadgeText(), cards, kText},
        {"PDF badge", Theme::fileBadgePDF(), cards, kText},
        {"image badge", Theme::fileBadgeImage(), cards, kText},
        {"key hint chip", Theme::textTertiary(),
         {washOf(Theme::wash(), KeyHintChip::kWashOpacity)}, kText},
        {"appearance badge", Theme::textSecondary(), {Theme::wash()}, kText},
        {"focus ring, focused field border", Theme::focusRing(), pages, kIcon},
        {"danger icon", Theme::danger(), cards, kIcon},
        {"run button, shortcut clear button, chevrons", Theme::textTertiary(), pages, kIcon},
        {"linked file buttons at rest", Theme::textPrimary().withOpacity(0.7), cards, kIcon},
        {"high priority dot", Theme::priorityHigh(), pages, kIcon},
        {"medium priority dot", Theme::priorityMedium(), pages, kIcon},
        {"low priority dot", Theme::priorityLow(), pages, kIcon},
        {"no priority ring, done ring on hover, menu separators", Theme::controlOutline(), pages, kIcon},
        {"the selected card's border, on its tile and its column", Theme::selectionEdge(),
         {Theme::surfaceRaised(), Theme::columnBackground()}, kIcon},
        {"decision seal", Theme::decisionSeal(), pages, kIcon},
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // The layer beneath every background in the table. An opaque background comes through the
        // blend unchanged, so one path serves solid pages and translucent washes alike.
        const QColor base = Theme::surface().resolved(scheme);
        for (const Case& c : cases) {
            for (const ThemeColor& background : c.backgrounds) {
                // A translucent background shows over the surface.
                const QColor under = laidOver(background.resolved(scheme), base);
                // The ink may be translucent too, such as primary text at 0.7; it isn't flattened
                // here because contrastRatio blends it over the background itself.
                const QColor ink = c.foreground.resolved(scheme);
                EXPECT_GE(Theme::contrastRatio(ink, under), c.minimum)
                    << c.what << (scheme == ColorScheme::dark ? " (dark): " : " (light): ")
                    << ink.name(QColor::HexArgb).toStdString() << " on " << under.name().toStdString();
            }
        }
    }
}

// A menu's separators as the style draws them, on the menu's own
// background: the line between groups is seen in both appearances.
TEST(ThemeContrast, MenuSeparatorsReadOnTheMenu) {
    const ColorScheme was = Appearance::shared().scheme();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        QMenu menu;
        // The separator needs an action on each side: QMenu collapses separators at the beginning
        // or end of a menu, and there would be no line to measure.
        menu.addAction(QStringLiteral("Rename…"));
        QAction* separator = menu.addSeparator();
        menu.addAction(QStringLiteral("Delete tag"));
        menu.popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage();
        const QRect line = menu.actionGeometry(separator);
        // The line starts some way in from the row's left edge, so the first pixels of the row
        // still show the menu's background.
        const QColor background = image.pixelColor(line.left() + 1, line.top());
        const int inset = ApplicationStyle::kSeparatorInset + 1;
        const QColor ink = test::inkIn(image, line.adjusted(inset, 0, -inset, 0), background);
        EXPECT_GE(Theme::contrastRatio(ink, background), kIcon)
            << ink.name().toStdString() << " on " << background.name().toStdString();
        menu.close();
    }
    Appearance::shared().setScheme(was);
}

// A done tile fades as a whole over its column; its title must read through
// the fade.
TEST(ThemeContrast, ADoneCardsTitleReadsThroughItsFade) {
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QColor column = Theme::columnBackground().resolved(scheme);
        for (const ThemeColor& tile : {Theme::surface(), Theme::surfaceRaised()}) {
            const QColor tileShown = laidOver(tile.resolved(scheme), column);
            QColor ink = laidOver(Theme::textPrimary().resolved(scheme), tileShown);
            // Setting the alpha replaces the old one instead of multiplying it, so the ink had to
            // be flattened over the tile first; any translucency of its own would be lost here.
            ink.setAlphaF(float(CardTilePaint::kDoneOpacity));
            QColor faded = tileShown;
            faded.setAlphaF(float(CardTilePaint::kDoneOpacity));
            // Ink and tile both move towards the column's colour, so the gap between them narrows.
            // With an opacity of 0.5, a black title on a white tile over a white column would show
            // as mid grey on white, a ratio of about 4 and too low.
            EXPECT_GE(Theme::contrastRatio(laidOver(ink, column), laidOver(faded, column)), kText)
                << (scheme == ColorScheme::dark ? "dark" : "light");
        }
    }
}

// A tag's name is drawn in its own colour, adjusted to read: any colour a
// person can pick, on the chip's surface and its hovered wash.
TEST(ThemeContrast, EveryTagColourReadsAsAName) {
    QList<QColor> colours;
    // 24 hues, 3 saturations and 3 brightnesses give 216 colours; 360 is left out because it is
    // the same red as 0. fromHsvF takes the hue as a fraction, so 15 degrees is passed as about
    // 0.042.
    for (int hue = 0; hue < 360; hue += 15)
        for (const float saturation : {0.3f, 0.7f, 1.0f})
            for (const float value : {0.3f, 0.6f, 1.0f})
                colours << QColor::fromHsvF(hue / 360.0f, saturation, value);
    // Black, white and grey have no hue, and the loop doesn't reach them because its lowest
    // saturation is 0.3.
    colours << Qt::black << Qt::white << QColor(0x7f, 0x7f, 0x7f);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QColor raised = Theme::surfaceRaised().resolved(scheme);
        const QColor hovered = laidOver(Theme::washStrong().resolved(scheme), raised);
        for (const QColor& colour : colours) {
            // The colour is adjusted once per appearance, without being told the background, so
            // this one result has to read on all three surfaces below.
            const QColor text = Theme::contrastAdjustedColor(scheme, colour);
            for (const QColor& under : {raised, Theme::surface().resolved(scheme), hovered})
                EXPECT_GE(Theme::contrastRatio(text, under), kText)
                    << colour.name().toStdString() << (scheme == ColorScheme::dark ? " (dark) as " : " (light) as ")
                    << text.name().toStdString() << " on " << under.name().toStdString();
        }
    }
}

} // namespace
