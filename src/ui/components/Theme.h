#pragma once

#include "ColorScheme.h"
#include "DueTone.h"
#include "ShadowPreset.h"
#include "ThemeColor.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QRectF>

class QPainter;

namespace vantle {

// The one set of named colours, fonts, shadows and strokes every screen draws
// with. Each constant is made once, on first use.
class Theme {
public:
    // Fixed colours: the same in both appearances.
    static const ThemeColor& accentLime();
    static const ThemeColor& onAccent();
    static const ThemeColor& accentLimeDeep();
    static const ThemeColor& peach();
    static const ThemeColor& emerald();
    static const ThemeColor& priorityHigh();

    // Adaptive colours.
    static const ThemeColor& accentText();
    static const ThemeColor& accentWash();
    static const ThemeColor& columnBackground();
    static const ThemeColor& appBackground();
    static const ThemeColor& subtleSurface();
    static const ThemeColor& surface();
    static const ThemeColor& inverseSurface();
    static const ThemeColor& heroBackground();
    static const ThemeColor& surfaceRaised();
    static const ThemeColor& ink();
    static const ThemeColor& fileBadgeImage();
    static const ThemeColor& fileBadgeText();
    static const ThemeColor& blueTint();
    static const ThemeColor& decisionBadgeBackground();
    static const ThemeColor& decisionBadgeForeground();
    static const ThemeColor& fileBadgePDF();
    static const ThemeColor& priorityMedium();
    static const ThemeColor& priorityLow();
    static const ThemeColor& decisionSeal();

    // Derived colours.
    static const ThemeColor& wash();
    static const ThemeColor& washStrong();
    static const ThemeColor& priorityUnset();
    static const ThemeColor& controlOutline();

    // The desktop's semantic colours.
    static const ThemeColor& danger();
    static const ThemeColor& warning();
    static const ThemeColor& success();
    static const ThemeColor& textPrimary();
    static const ThemeColor& textSecondary();
    static const ThemeColor& textTertiary();
    static const ThemeColor& textDisabled();

    // The status colours as text and small icons: the same hues, darkened in
    // the light appearance (and the red lightened in the dark one) until they
    // read on the program's surfaces.
    static const ThemeColor& dangerText();
    static const ThemeColor& warningText();
    static const ThemeColor& successText();
    static const ThemeColor& dangerFill();
    // Links: the desktop's blue, lightened in dark and darkened in light
    // until it reads as text.
    static const ThemeColor& linkText();
    // The selected card's border: the deep lime, which on light surfaces
    // gives way to the focus ring's deep green (a state mark reads 3:1, also
    // where its thin line is smoothed into the surface).
    static const ThemeColor& selectionEdge();

    // Due-date tones.
    static const DueTone& dueUrgentTone();
    static const DueTone& dueSoonTone();
    static const DueTone& dueLaterTone();

    // Lime, sky, lavender, pink, amber.
    static const QList<QColor>& rainbowPalette();

    static const QFont& label11Medium();
    static const QFont& label13Medium();
    static const QFont& label11Semibold();

    static const ShadowPreset& shadowSmall();
    static const ShadowPreset& shadowMedium();
    static const ShadowPreset& shadowLarge();
    static const ShadowPreset& shadowInspector();

    // Width 1, butt caps, miter joins, dashes of 2 and gaps of 2; set its
    // colour before use.
    static const QPen& priorityUnsetDash();

    // The keyboard focus ring every focused control draws: 2 pt wide, on
    // the control's own outline, lime on dark and deep green on light. A
    // line of the gap colour runs just inside it, so that the ring stands
    // out also on a fill of its own colour (the lime of a primary button).
    static constexpr qreal kFocusRingWidth = 2;
    static constexpr qreal kFocusRingGapWidth = 1.5;
    static const ThemeColor& focusRing();
    static const ThemeColor& focusRingGap();
    // Strokes the ring and its gap just inside `outline` (a rounded
    // rectangle of `radius`), so that they show within the control's own
    // bounds.
    static void paintFocusRing(QPainter& painter, const QRectF& outline, qreal radius);

    // `color` with its brightness walked until it reads as text on the
    // scheme's background (contrast 4.5), clamped to brightness 0.2 in light
    // and 0.9 in dark; hue and opacity stay. Where the clamp stops the walk
    // short, the colour then loses saturation (dark) or brightness (light)
    // until it reads on a hovered raised surface. An invalid colour comes
    // back unchanged.
    static QColor contrastAdjustedColor(ColorScheme scheme, const QColor& color);

    // The contrast ratio (1 to 21) of `foreground`, laid over the opaque
    // `background` at its own opacity, against that background.
    static double contrastRatio(const QColor& foreground, const QColor& background);
};

} // namespace vantle
