#pragma once

#include <QString>
#include <QStringList>

namespace vantle {

// The ten colours a tag created by name takes its colour from.
const QStringList& tagPalette();

// The palette colour of a new tag: the entry at the sum of the Unicode code
// points of the lower-cased name, modulo 10. Names that differ only in case
// get the same colour.
QString tagPaletteColor(const QString& normalizedName);

} // namespace vantle
