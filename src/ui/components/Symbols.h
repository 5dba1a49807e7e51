#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace vantle {

// Named symbols ("xmark", "checkmark", ...) drawn from the bundled icon set,
// recoloured when painted. A symbol is sized like a glyph of a font of the
// given point size; heavier weights draw thicker strokes.
class Symbols {
public:
    // The bundled SVG of a symbol name, or an empty text for an unknown name.
    static QString resourcePath(const QString& name);

    // The side of the square a symbol of this point size occupies.
    static qreal boxSize(qreal pointSize);

    // The symbol as a pixmap for a device pixel ratio; a null pixmap for an
    // unknown name.
    static QPixmap pixmap(const QString& name, qreal pointSize, QFont::Weight weight, const QColor& color,
                          qreal devicePixelRatio);

    // Paints the symbol centred in `rect`, on whole device pixels.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pointSize,
                      QFont::Weight weight, const QColor& color);
};

} // namespace vantle
