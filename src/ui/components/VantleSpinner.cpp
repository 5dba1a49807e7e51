/*
 * Paints the brand glyph at the angle kept by TurningIndicator, resolving the theme colour anew on
 * each repaint.
 */
#include "VantleSpinner.h"

#include "VantleGlyphMark.h"

#include <QPainter>

namespace vantle {

VantleSpinner::VantleSpinner(qreal size, const ThemeColor& color, QWidget* parent)
    : TurningIndicator(size, color, kTurnMs, parent) {}

void VantleSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    VantleGlyphMark::paintGlyph(painter, frame(), color().resolved(), angle());
}

} // namespace vantle
