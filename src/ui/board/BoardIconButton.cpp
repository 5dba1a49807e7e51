/*
 * Paints one symbol centred in the button, resolving its colour at each paint; the setters just
 * store a value and ask for a repaint, as neither changes the symbol's size.
 */
#include "BoardIconButton.h"

#include "ui/components/Symbols.h"

#include <QPainter>

namespace vantle {

BoardIconButton::BoardIconButton(QString symbol, qreal pointSize, QFont::Weight weight, ThemeColor color, QSize frame,
                                 QWidget* parent, const ButtonStyle& style)
    : InteractiveButton(style, parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_weight(weight),
      m_color(std::move(color)), m_frame(frame) {
    setFocusPolicy(Qt::NoFocus);
}

void BoardIconButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void BoardIconButton::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

void BoardIconButton::paintContent(QPainter& painter, const QRectF& rect) {
    const qreal box = Symbols::boxSize(m_pointSize);
    // The square is placed by the rect's centre, whatever the rect's size: centre (20, 20) and a
    // box of 16 give (12, 12) to (28, 28).
    const QRectF symbolRect(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box);
    Symbols::paint(painter, symbolRect, m_symbol, m_pointSize, m_weight, m_color.resolved());
}

} // namespace vantle
