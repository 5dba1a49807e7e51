#pragma once

#include "ThemeColor.h"

#include <QWidget>

namespace vantle {

// The brand glyph stroked at a size and colour, `size` by `size` points.
class VantleGlyphMark : public QWidget {
    Q_OBJECT
public:
    VantleGlyphMark(qreal size, const ThemeColor& color, QWidget* parent = nullptr);

    qreal markSize() const { return m_size; }
    QSize sizeHint() const override;

    // Strokes the glyph into `rect` (square), rotated by `degrees` about its
    // centre; shared with the spinner.
    static void paintGlyph(QPainter& painter, const QRectF& rect, const QColor& color, qreal degrees = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    ThemeColor m_color;
};

} // namespace vantle
