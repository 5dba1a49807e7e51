#include "TagPalette.h"

namespace vantle {

const QStringList& tagPalette() {
    static const QStringList palette{
        QStringLiteral("#ef4444"), QStringLiteral("#f59e0b"), QStringLiteral("#eab308"),
        QStringLiteral("#10b981"), QStringLiteral("#14b8a6"), QStringLiteral("#3b82f6"),
        QStringLiteral("#6366f1"), QStringLiteral("#8b5cf6"), QStringLiteral("#ec4899"),
        QStringLiteral("#6b7280"),
    };
    return palette;
}

QString tagPaletteColor(const QString& normalizedName) {
    // Code points, not UTF-16 units: a character outside the basic plane
    // counts once, as its scalar value.
    quint64 sum = 0;
    for (const uint scalar : normalizedName.toLower().toUcs4())
        sum += scalar;
    const QStringList& palette = tagPalette();
    return palette.at(qsizetype(sum % quint64(palette.size())));
}

} // namespace vantle
