#include "MenuLabelButton.h"

#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantle {

MenuLabelButton::MenuLabelButton(const QString& symbol, int symbolSize, QFont::Weight symbolWeight, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_symbol(symbol), m_symbolSize(symbolSize),
      m_symbolWeight(symbolWeight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MenuLabelButton::setFrameSide(int side) {
    m_frameSide = side;
    updateGeometry();
}

QFont MenuLabelButton::textFont() const { return Fonts::system(13, QFont::Medium); }

QSize MenuLabelButton::contentSizeHint() const {
    if (m_frameSide > 0)
        return {m_frameSide, m_frameSide};
    const qreal box = Symbols::boxSize(m_symbolSize);
    const QFontMetricsF metrics(textFont());
    qreal width = box;
    if (!text().isEmpty())
        width += kSpacing + metrics.horizontalAdvance(text());
    return {int(std::ceil(width)), int(std::ceil(std::max(box, metrics.height())))};
}

void MenuLabelButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QColor color = Theme::textSecondary().resolved();
    const qreal box = Symbols::boxSize(m_symbolSize);
    const QSize natural = m_frameSide > 0 ? QSize(int(box), int(box)) : contentSizeHint();
    qreal x = rect.center().x() - natural.width() / 2.0;
    Symbols::paint(painter, QRectF(x, rect.center().y() - box / 2, box, box), m_symbol, m_symbolSize, m_symbolWeight,
                   color);
    if (text().isEmpty() || m_frameSide > 0)
        return;
    x += box + kSpacing;
    painter.setFont(textFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace vantle
