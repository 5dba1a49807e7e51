/*
 * Holds the look of a one-symbol button and passes it to Symbols::paint at each repaint; the
 * setters store a value and ask for that repaint.
 */
#include "SymbolButton.h"

#include "Symbols.h"

namespace vantle {

SymbolButton::SymbolButton(QString symbol, qreal pointSize, QFont::Weight weight, ThemeColor color, QSize frame,
                           QWidget* parent, const ButtonStyle& style)
    : InteractiveButton(style, parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_weight(weight),
      m_color(std::move(color)), m_frame(frame) {}

void SymbolButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolButton::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

void SymbolButton::paintContent(QPainter& painter, const QRectF& rect) {
    // Resolved at each paint, so a stored theme colour is looked up afresh.
    Symbols::paint(painter, rect, m_symbol, m_pointSize, m_weight, m_color.resolved());
}

} // namespace vantle
