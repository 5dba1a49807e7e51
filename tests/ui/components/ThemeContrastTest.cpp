#include "ui/components/Theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantle;

namespace {

constexpr double kText = 4.5;
constexpr double kIcon = 3.0;

// `color` laid over the opaque `under`.
QColor laidOver(const QColor& color, const QColor& under) {
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
                            float(color.greenF() * a + under.greenF() * (1 - a)),
                            float(color.blueF() * a + under.blueF() * (1 - a)));
}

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
    struct Case {
        std::string what;
        ThemeColor foreground;
        std::vector<ThemeColor> backgrounds;
        double minimum;
    };
    const std::vector<ThemeColor> pages{Theme::surface(),          Theme::surfaceRaised(), Theme::appBackground(),
                                        Theme::columnBackground(), Theme::subtleSurface(), Theme::heroBackground()};
    const ThemeColor white = ThemeColor::fixed(Qt::white);
    const auto washOf = [](const ThemeColor& tone, qreal opacity) { return tone.withOpacity(opacity); };
    const std::vector<Case> cases{
        {"primary text", Theme::textPrimary(), pages, kText},
        {"secondary text", Theme::textSecondary(), pages, kText},
        {"accent text: links, the nudge's heading", Theme::accentText(),
         {Theme::surface(), Theme::surfaceRaised(), Theme::accentWash(), Theme::columnBackground()}, kText},
        {"danger text", Theme::dangerText(), pages, kText},
        {"warning text", Theme::warningText(), pages, kText},
        {"success text", Theme::successText(), pages, kText},
        {"warning notice and badge", Theme::warningText(),
         {washOf(Theme::warning(), 0.08), washOf(Theme::warning(), 0.12)}, kText},
        {"label on the lime", Theme::onAccent(), {Theme::accentLime()}, kText},
        {"label on a peach sticky card", Theme::onAccent(), {Theme::peach()}, kText},
        {"selected day, toast, command block", white, {Theme::inverseSurface()}, kText},
        {"command text and copy icon", white.withOpacity(0.7), {Theme::inverseSurface()}, kText},
        {"copied check", Theme::success(), {Theme::inverseSurface()}, kIcon},
        {"urgent due chip", Theme::dueUrgentTone().foreground, {Theme::dueUrgentTone().background}, kText},
        {"soon due chip", Theme::dueSoonTone().foreground, {Theme::dueSoonTone().background}, kText},
        {"later due chip", Theme::dueLaterTone().foreground, {Theme::dueLaterTone().background}, kText},
        {"decision badge", Theme::decisionBadgeForeground(), {Theme::decisionBadgeBackground()}, kText},
        {"text file badge", Theme::fileBadgeText(), {Theme::surface(), Theme::surfaceRaised()}, kText},
        {"focus ring, focused field border", Theme::focusRing(), pages, kIcon},
        {"danger icon", Theme::danger(), {Theme::surface(), Theme::surfaceRaised()}, kIcon},
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QColor base = Theme::surface().resolved(scheme);
        for (const Case& c : cases) {
            for (const ThemeColor& background : c.backgrounds) {
                // A translucent background shows over the surface.
                const QColor under = laidOver(background.resolved(scheme), base);
                const QColor ink = c.foreground.resolved(scheme);
                EXPECT_GE(Theme::contrastRatio(ink, under), c.minimum)
                    << c.what << (scheme == ColorScheme::dark ? " (dark): " : " (light): ")
                    << ink.name(QColor::HexArgb).toStdString() << " on " << under.name().toStdString();
            }
        }
    }
}

} // namespace
