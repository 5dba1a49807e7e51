#include "Theme.h"

#include "Fonts.h"
#include "HexColorCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantle {

namespace {

ThemeColor hex(const char* text) { return ThemeColor::fixed(HexColorCache::shared().color(QString::fromLatin1(text))); }

ThemeColor adaptive(const char* dark, const char* light) {
    return ThemeColor::adaptive(QString::fromLatin1(dark), QString::fromLatin1(light));
}

QColor white(qreal alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor black(qreal alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }

// `color` shown at its own opacity over the opaque `under`.
QColor laidOver(const QColor& color, const QColor& under) {
    const QColor fore = color.toRgb();
    const QColor back = under.toRgb();
    const double a = fore.alphaF();
    return QColor::fromRgbF(float(fore.redF() * a + back.redF() * (1 - a)),
                            float(fore.greenF() * a + back.greenF() * (1 - a)),
                            float(fore.blueF() * a + back.blueF() * (1 - a)));
}

double linearised(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linearised(rgb.redF()) + 0.7152 * linearised(rgb.greenF()) + 0.0722 * linearised(rgb.blueF());
}

// Relative luminance of the opaque colour of this hue, saturation and
// brightness; none when those make no colour.
std::optional<double> luminance(float hue, float saturation, double brightness) {
    if (brightness < 0.0 || brightness > 1.0)
        return std::nullopt;
    const QColor candidate = QColor::fromHsvF(hue, saturation, float(brightness), 1.0f).toRgb();
    if (!candidate.isValid())
        return std::nullopt;
    return relativeLuminance(candidate);
}

} // namespace

#define VANTLE_THEME_CONSTANT(Type, name, ...)                                                                        \
    const Type& Theme::name() {                                                                                        \
        static const Type value = __VA_ARGS__;                                                                         \
        return value;                                                                                                  \
    }

VANTLE_THEME_CONSTANT(ThemeColor, accentLime, hex("#daff7d"))
VANTLE_THEME_CONSTANT(ThemeColor, onAccent, hex("#1a1a1a"))
VANTLE_THEME_CONSTANT(ThemeColor, accentLimeDeep, hex("#a8d830"))
VANTLE_THEME_CONSTANT(ThemeColor, peach, hex("#ffc890"))
VANTLE_THEME_CONSTANT(ThemeColor, emerald, hex("#10b981"))
VANTLE_THEME_CONSTANT(ThemeColor, priorityHigh, hex("#ef4444"))

// The grey badge and the amber and grey dots keep their hue and are darkened
// in the light appearance, where the designed values read below 3:1.
VANTLE_THEME_CONSTANT(ThemeColor, fileBadgePDF, adaptive("#9ca3af", "#61656d"))
VANTLE_THEME_CONSTANT(ThemeColor, priorityMedium, adaptive("#f59e0b", "#b87708"))
VANTLE_THEME_CONSTANT(ThemeColor, priorityLow, adaptive("#9ca3af", "#7e848e"))
// The lime seal on light surfaces is the lime's own deep tone.
VANTLE_THEME_CONSTANT(ThemeColor, decisionSeal, adaptive("#daff7d", "#788c45"))

VANTLE_THEME_CONSTANT(ThemeColor, accentText, adaptive("#a8d830", "#527018"))
VANTLE_THEME_CONSTANT(ThemeColor, accentWash, adaptive("#262c15", "#f5faec"))
VANTLE_THEME_CONSTANT(ThemeColor, columnBackground, adaptive("#1e1e1e", "#f5faec"))
VANTLE_THEME_CONSTANT(ThemeColor, appBackground, adaptive("#161616", "#e9e8e4"))
VANTLE_THEME_CONSTANT(ThemeColor, subtleSurface, adaptive("#1e1e1e", "#f2f1ee"))
VANTLE_THEME_CONSTANT(ThemeColor, surface, adaptive("#222222", "#ffffff"))
VANTLE_THEME_CONSTANT(ThemeColor, inverseSurface, adaptive("#0d0d0d", "#1a1a1a"))
VANTLE_THEME_CONSTANT(ThemeColor, heroBackground, adaptive("#161616", "#f6f3ec"))
VANTLE_THEME_CONSTANT(ThemeColor, surfaceRaised, adaptive("#282828", "#ffffff"))
VANTLE_THEME_CONSTANT(ThemeColor, ink, adaptive("#ffffff", "#000000"))
VANTLE_THEME_CONSTANT(ThemeColor, fileBadgeImage, adaptive("#c4b5fd", "#4c1d95"))
VANTLE_THEME_CONSTANT(ThemeColor, fileBadgeText, adaptive("#a8d830", "#4a7a1f"))
VANTLE_THEME_CONSTANT(ThemeColor, blueTint, adaptive("#1e3a8a", "#eff6ff"))
VANTLE_THEME_CONSTANT(ThemeColor, decisionBadgeBackground, adaptive("#312e81", "#e0e7ff"))
VANTLE_THEME_CONSTANT(ThemeColor, decisionBadgeForeground, adaptive("#a5b4fc", "#3730a3"))

VANTLE_THEME_CONSTANT(ThemeColor, focusRing, adaptive("#daff7d", "#5a7a1a"))
VANTLE_THEME_CONSTANT(ThemeColor, focusRingGap, adaptive("#161616", "#ffffff"))

VANTLE_THEME_CONSTANT(ThemeColor, wash, adaptive("#ffffff", "#000000").withOpacity(0.08))
VANTLE_THEME_CONSTANT(ThemeColor, washStrong, adaptive("#ffffff", "#000000").withOpacity(0.12))
VANTLE_THEME_CONSTANT(ThemeColor, priorityUnset, wash())
// The least a control's outline may be to stand out 3:1 on every surface.
VANTLE_THEME_CONSTANT(ThemeColor, controlOutline, ThemeColor::pair(white(0.46), black(0.5)))

// The desktop has no semantic colours of its own to borrow, so these are the
// customary values of labels and status colours in each appearance.
VANTLE_THEME_CONSTANT(ThemeColor, danger, ThemeColor::pair(QColor(0xff, 0x45, 0x3a), QColor(0xff, 0x3b, 0x30)))
VANTLE_THEME_CONSTANT(ThemeColor, warning, ThemeColor::pair(QColor(0xff, 0x9f, 0x0a), QColor(0xff, 0x95, 0x00)))
VANTLE_THEME_CONSTANT(ThemeColor, success, ThemeColor::pair(QColor(0x30, 0xd1, 0x58), QColor(0x34, 0xc7, 0x59)))
VANTLE_THEME_CONSTANT(ThemeColor, textPrimary, ThemeColor::pair(white(0.85), black(0.85)))
// Black at 0.5 reads 3.9:1 on white; 0.56 is the lightest that reads on
// every light surface.
VANTLE_THEME_CONSTANT(ThemeColor, textSecondary, ThemeColor::pair(white(0.55), black(0.56)))
// The faintest text that still reads 4.5:1 on every surface, hovered rows
// included.
VANTLE_THEME_CONSTANT(ThemeColor, textTertiary, ThemeColor::pair(white(0.5), black(0.56)))
// Disabled controls are exempt from the contrast rule and stay fainter than
// any text that reads.
VANTLE_THEME_CONSTANT(ThemeColor, textDisabled, ThemeColor::pair(white(0.25), black(0.26)))

VANTLE_THEME_CONSTANT(ThemeColor, dangerText, ThemeColor::pair(QColor(0xff, 0x69, 0x61), QColor(0xc0, 0x00, 0x11)))
VANTLE_THEME_CONSTANT(ThemeColor, warningText, ThemeColor::pair(QColor(0xff, 0x9f, 0x0a), QColor(0x92, 0x4e, 0x00)))
// The red darkened until white text reads on it: toasts and destructive
// buttons.
VANTLE_THEME_CONSTANT(ThemeColor, dangerFill, ThemeColor::pair(QColor(0xd1, 0x39, 0x30), QColor(0xd6, 0x32, 0x28)))
VANTLE_THEME_CONSTANT(ThemeColor, linkText,
                      ThemeColor::pair(QColor(0x40, 0x9c, 0xff), QColor(0x00, 0x62, 0xcc)))
VANTLE_THEME_CONSTANT(ThemeColor, selectionEdge, adaptive("#a8d830", "#5a7a1a"))
VANTLE_THEME_CONSTANT(ThemeColor, successText, ThemeColor::pair(QColor(0x30, 0xd1, 0x58), QColor(0x1a, 0x70, 0x30)))

VANTLE_THEME_CONSTANT(DueTone, dueUrgentTone, DueTone{adaptive("#7f1d1d", "#fee2e2"), adaptive("#fca5a5", "#991b1b")})
VANTLE_THEME_CONSTANT(DueTone, dueSoonTone, DueTone{adaptive("#78350f", "#fef3c7"), adaptive("#fcd34d", "#92400e")})
VANTLE_THEME_CONSTANT(DueTone, dueLaterTone, DueTone{adaptive("#374151", "#f3f4f6"), adaptive("#d1d5db", "#4b5563")})

VANTLE_THEME_CONSTANT(QList<QColor>, rainbowPalette, [] {
    QList<QColor> colors;
    for (const char* text : {"#daff7d", "#7dd8ff", "#c4a7ff", "#ff9ecf", "#ffd27d"})
        colors.append(HexColorCache::shared().color(QString::fromLatin1(text)));
    return colors;
}())

VANTLE_THEME_CONSTANT(QFont, label11Medium, Fonts::system(11, QFont::Medium))
VANTLE_THEME_CONSTANT(QFont, label13Medium, Fonts::system(13, QFont::Medium))
VANTLE_THEME_CONSTANT(QFont, label11Semibold, Fonts::system(11, QFont::DemiBold))

VANTLE_THEME_CONSTANT(ShadowPreset, shadowSmall, ShadowPreset{black(0.05), 4, 0, 2})
VANTLE_THEME_CONSTANT(ShadowPreset, shadowMedium, ShadowPreset{black(0.06), 6, 0, 2})
VANTLE_THEME_CONSTANT(ShadowPreset, shadowLarge, ShadowPreset{black(0.08), 8, 0, 4})
VANTLE_THEME_CONSTANT(ShadowPreset, shadowInspector, ShadowPreset{black(0.08), 16, -2, 0})

VANTLE_THEME_CONSTANT(QPen, priorityUnsetDash, [] {
    QPen pen(Qt::black, 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({2, 2});
    pen.setDashOffset(0);
    return pen;
}())

#undef VANTLE_THEME_CONSTANT

void Theme::paintFocusRing(QPainter& painter, const QRectF& outline, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const auto stroke = [&](const QColor& color, qreal inset, qreal width) {
        const qreal middle = inset + width / 2;
        const QRectF line = outline.adjusted(middle, middle, -middle, -middle);
        if (line.width() <= 0 || line.height() <= 0)
            return;
        const qreal r = std::clamp(radius - middle, 0.0, std::min(line.width(), line.height()) / 2);
        painter.setPen(QPen(color, width));
        painter.drawRoundedRect(line, r, r);
    };
    stroke(focusRingGap().resolved(), kFocusRingWidth, kFocusRingGapWidth);
    stroke(focusRing().resolved(), 0, kFocusRingWidth);
    painter.restore();
}

QColor Theme::contrastAdjustedColor(ColorScheme scheme, const QColor& color) {
    if (!color.isValid())
        return color;
    const QColor rgb = color.toRgb();
    float hue = 0, saturation = 0, value = 0, alpha = 0;
    rgb.getHsvF(&hue, &saturation, &value, &alpha);

    double brightness = value;
    if (scheme == ColorScheme::light) {
        // Text on white.
        while (true) {
            if (const auto l = luminance(hue, saturation, brightness); l && 1.05 / (*l + 0.05) >= 4.5)
                break;
            if (!(brightness > 0.2))
                break;
            brightness -= 0.05;
        }
        brightness = std::max(brightness, 0.2);
    } else {
        // Text on a dark background of luminance 0.15.
        constexpr double background = 0.15;
        while (true) {
            if (const auto l = luminance(hue, saturation, brightness);
                l && (std::max(*l, background) + 0.05) / (std::min(*l, background) + 0.05) >= 4.5)
                break;
            if (!(brightness < 0.9))
                break;
            brightness += 0.05;
        }
        brightness = std::min(brightness, 0.9);
    }
    // The walk can stop at its clamp short of the mark (a saturated blue in
    // dark). The colour then gives up saturation in dark, or brightness in
    // light, until it reads on the surface a chip is drawn on, hovered.
    const QColor under = laidOver(washStrong().resolved(scheme), surfaceRaised().resolved(scheme));
    const auto reads = [&] {
        return contrastRatio(QColor::fromHsvF(hue, saturation, float(brightness)), under) >= 4.5;
    };
    while (!reads() && (scheme == ColorScheme::dark ? saturation > 0 : brightness > 0)) {
        if (scheme == ColorScheme::dark)
            saturation = std::max(0.0f, saturation - 0.05f);
        else
            brightness = std::max(0.0, brightness - 0.05);
    }
    return QColor::fromHsvF(hue, saturation, float(brightness), alpha);
}

double Theme::contrastRatio(const QColor& foreground, const QColor& background) {
    const double l1 = relativeLuminance(laidOver(foreground, background));
    const double l2 = relativeLuminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

} // namespace vantle
