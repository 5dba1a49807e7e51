/*
 * Measures and paints a button label made of an optional symbol and an optional text. Both steps
 * take the font and symbol size from the same helpers, so the width asked for in contentSizeHint()
 * is the one paintContent() centres by. Setters that affect the size also request a new layout;
 * the others only repaint.
 */
#include "StyledButton.h"

#include "Symbols.h"
#include "Theme.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantle {

StyledButton::StyledButton(const ButtonStyle& style, const QString& text, QWidget* parent)
    : InteractiveButton(style, parent) {
    setText(text);
}

void StyledButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void StyledButton::setLabelColor(const ThemeColor& color) {
    m_labelColor = color;
    update();
}

QColor StyledButton::shownLabelColor() const {
    // A colour set on the button wins over the style's and is resolved anew at each call.
    return m_labelColor ? m_labelColor->resolved() : labelColor(Theme::textPrimary());
}

void StyledButton::setLabelAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QFont StyledButton::labelFont() const { return buttonStyle().labelFont().value_or(font()); }

// The font's size as drawn, in pixels: a font sized in points (the desktop's
// default) reports no pixel size of its own.
int StyledButton::symbolSize() const { return QFontInfo(labelFont()).pixelSize(); }

QSize StyledButton::contentSizeHint() const {
    const QFontMetricsF metrics(labelFont());
    qreal width = 0;
    qreal height = metrics.height();
    if (!m_symbol.isEmpty()) {
        const qreal box = Symbols::boxSize(symbolSize());
        width += box;
        height = std::max(height, box);
    }
    // The gap counts only between a symbol and a text; either one alone gets no extra width.
    if (!text().isEmpty())
        width += (m_symbol.isEmpty() ? 0 : kSymbolSpacing) + metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void StyledButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QFont font = labelFont();
    const QColor color = shownLabelColor();
    const QSize natural = contentSizeHint();
    // Centring places symbol and text as one block: a natural width of 60 in a rect from 0 to 100
    // starts at 20.
    qreal x = m_alignment.testFlag(Qt::AlignLeft) ? rect.left() : rect.center().x() - natural.width() / 2.0;
    if (!m_symbol.isEmpty()) {
        const qreal box = Symbols::boxSize(symbolSize());
        Symbols::paint(painter, QRectF(x, rect.center().y() - box / 2, box, box), m_symbol, symbolSize(),
                       QFont::Weight(font.weight()), color);
        x += box + kSymbolSpacing;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        // Given less than its words need (a long name quoted), the label
        // elides rather than running past the button's edge.
        const QRectF room(x, rect.top(), rect.right() - x, rect.height());
        // The extra unit of width keeps a fraction lost to rounding from eliding a text that just
        // fits.
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room.width() + 1));
    }
}

bool StyledButton::event(QEvent* event) {
    // Without a font in the style, the label uses the widget's own, so a font change alters both
    // the text width and the symbol size.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    return InteractiveButton::event(event);
}

} // namespace vantle
