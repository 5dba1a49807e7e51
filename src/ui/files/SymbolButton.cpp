/*
 * Paints a button's label as a single symbol, keeping the colour as a theme colour that is
 * resolved at each paint instead of being fixed at construction.
 */
#include "SymbolButton.h"

#include "ui/components/Symbols.h"

namespace vantle {

SymbolButton::SymbolButton(const ButtonStyle& style, QString symbol, qreal pointSize, QFont::Weight weight,
                           ThemeColor color, QSize frame, QWidget* parent)
    : InteractiveButton(style, parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_weight(weight),
      m_color(std::move(color)), m_frame(frame) {}

void SymbolButton::paintContent(QPainter& painter, const QRectF& rect) {
    Symbols::paint(painter, rect, m_symbol, m_pointSize, m_weight, m_color.resolved());
}

} // namespace vantle
