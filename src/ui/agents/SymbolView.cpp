/*
 * Paints a single symbol, or a plain dot for one special name, in a colour resolved at each paint.
 * A new name or colour only repaints, because the size hint depends on neither; a new side changes
 * the hint and so asks for layout again.
 */
#include "SymbolView.h"

#include "ui/components/Symbols.h"

#include <QPainter>

#include <cmath>

namespace vantle {

SymbolView::SymbolView(const QString& name, qreal pointSize, QFont::Weight weight, const ThemeColor& color,
                       QWidget* parent)
    : QWidget(parent), m_name(name), m_pointSize(pointSize), m_weight(weight), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void SymbolView::setColor(const ThemeColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void SymbolView::setSide(int side) {
    m_side = side;
    updateGeometry();
}

QSize SymbolView::sizeHint() const {
    // A side of zero or less means the symbol's own box, cut down to a whole number.
    const int side = m_side > 0 ? m_side : int(Symbols::boxSize(m_pointSize));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.resolved();
    if (m_name == QLatin1String("circle.fill")) {
        // The dot spans the shorter edge and is centred: in 20 by 12 it is 12 wide and starts at x
        // 4.
        const qreal side = std::min(width(), height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
        return;
    }
    Symbols::paint(painter, QRectF(rect()), m_name, m_pointSize, m_weight, color);
}

} // namespace vantle
