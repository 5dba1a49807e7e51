/*
 * Keeps theme colours as recipes and makes a QColor of them only on resolution. The factories set
 * the kind and just the fields it uses; resolved() picks the dark or light side by scheme, then
 * applies the opacity.
 */
#include "ThemeColor.h"

#include "Appearance.h"
#include "HexColorCache.h"

namespace vantle {

ThemeColor ThemeColor::fixed(const QColor& color) {
    ThemeColor c;
    c.m_kind = Kind::fixed;
    c.m_dark = c.m_light = color;
    return c;
}

ThemeColor ThemeColor::adaptive(const QString& darkHex, const QString& lightHex) {
    ThemeColor c;
    c.m_kind = Kind::adaptive;
    c.m_darkHex = darkHex;
    c.m_lightHex = lightHex;
    return c;
}

ThemeColor ThemeColor::pair(const QColor& dark, const QColor& light) {
    ThemeColor c;
    c.m_kind = Kind::pair;
    c.m_dark = dark;
    c.m_light = light;
    return c;
}

// Opacities multiply: 0.5 on a colour already at 0.08 gives 0.04.
ThemeColor ThemeColor::withOpacity(qreal opacity) const {
    ThemeColor c = *this;
    c.m_opacity *= opacity;
    return c;
}

QColor ThemeColor::resolved(ColorScheme scheme) const {
    const bool dark = scheme == ColorScheme::dark;
    QColor color;
    if (m_kind == Kind::adaptive)
        color = HexColorCache::parse(dark ? m_darkHex : m_lightHex);
    else
        color = dark ? m_dark : m_light;
    // Scales the colour's own alpha: 0.5 at opacity 0.5 comes out at 0.25.
    if (m_opacity != 1.0)
        color.setAlphaF(float(color.alphaF() * m_opacity));
    return color;
}

QColor ThemeColor::resolved() const { return resolved(Appearance::shared().scheme()); }

// Compares the recipes, not the look: a fixed colour and a pair of two equal colours differ by
// kind.
bool ThemeColor::operator==(const ThemeColor& other) const {
    return m_kind == other.m_kind && m_dark == other.m_dark && m_light == other.m_light &&
           m_darkHex == other.m_darkHex && m_lightHex == other.m_lightHex && m_opacity == other.m_opacity;
}

} // namespace vantle
