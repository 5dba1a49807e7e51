#pragma once

#include "ColorScheme.h"

#include <QColor>
#include <QString>

namespace vantle {

// A named colour of the theme: the same in both appearances (fixed), a pair
// of hex texts chosen by the appearance being drawn (adaptive, parsed on each
// resolution), or a pair of colours (the system's semantic colours), each
// optionally with an opacity applied.
class ThemeColor {
public:
    ThemeColor() = default;

    static ThemeColor fixed(const QColor& color);
    // The dark-appearance value first, the light one second.
    static ThemeColor adaptive(const QString& darkHex, const QString& lightHex);
    static ThemeColor pair(const QColor& dark, const QColor& light);

    // This colour with its opacity multiplied by `opacity`.
    ThemeColor withOpacity(qreal opacity) const;

    QColor resolved(ColorScheme scheme) const;
    // Resolved against the program's current appearance.
    QColor resolved() const;

    bool operator==(const ThemeColor& other) const;

private:
    enum class Kind : quint8 { fixed, adaptive, pair };

    Kind m_kind = Kind::fixed;
    QColor m_dark;
    QColor m_light;
    QString m_darkHex;
    QString m_lightHex;
    qreal m_opacity = 1.0;
};

} // namespace vantle
