/*
 * Builds the shared pieces of the profile panes and paints those that have no ready-made widget:
 * divider lines, symbol tiles and badges. The painted widgets keep ThemeColor values and resolve
 * them inside paintEvent, so a colour is worked out at each paint. Setters here store the new
 * values and ask for a repaint. A badge is also measured from its text, so a new text asks the
 * layout for a new size.
 */
#include "ProfileWidgets.h"

#include "ui/agents/RoundedPanel.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantle {

namespace profile_ui {

ThemedLabel* label(const QString& text, int size, QFont::Weight weight, const ThemeColor& color,
                   QWidget* parent) {
    return new ThemedLabel(text, Fonts::system(size, weight), color, parent);
}

RoundedPanel* card(QWidget* parent, qreal radius) {
    auto* panel = new RoundedPanel(Theme::surfaceRaised(), radius, parent);
    panel->setBorder(Theme::wash());
    return panel;
}

QWidget* header(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label(title, 24, QFont::Bold, Theme::textPrimary(), box));
    auto* explanation = label(subtitle, 14, QFont::Normal, Theme::textSecondary(), box);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    return box;
}

} // namespace profile_ui

InsetDivider::InsetDivider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsetDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With a width of 300 and an inset of 16 the line starts at x 16 and is 300 - 16 - 1 = 283
    // wide, which leaves the last column free.
    painter.fillRect(QRect(m_inset, 0, width() - m_inset - kCardEdge, 1), Theme::washStrong().resolved());
}

IconTile::IconTile(const QString& symbol, int side, int symbolSize, const ThemeColor& fill, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_symbolSize(symbolSize), m_color(Theme::textSecondary()),
      m_fill(fill) {
    setFixedSize(side, side);
}

void IconTile::setSymbol(const QString& symbol, const ThemeColor& color, const ThemeColor& fill) {
    m_symbol = symbol;
    m_color = color;
    m_fill = fill;
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the 1-wide border in the middle of the outermost
    // pixels. On the plain rectangle half of the stroke would fall outside the widget and be cut
    // off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_circle)
        shape.addEllipse(box);
    else
        shape.addPath(ContinuousShape::roundedRect(box, 10));
    painter.fillPath(shape, m_fill.resolved());
    if (m_border) {
        painter.setPen(QPen(Theme::wash().resolved(), 1));
        painter.drawPath(shape);
    }
    Symbols::paint(painter, QRectF(rect()), m_symbol, m_symbolSize, m_weight, m_color.resolved());
}

BadgeLabel::BadgeLabel(const QString& text, const QFont& font, const ThemeColor& textColor,
                       const ThemeColor& fill, QMargins padding, qreal radius, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_textColor(textColor), m_fill(fill), m_padding(padding),
      m_radius(radius) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeLabel::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    // The fixed size policy takes the size from sizeHint(), which depends on the text, so without
    // this call a layout would keep the old width.
    updateGeometry();
    update();
}

void BadgeLabel::setBorder(const ThemeColor& border, qreal width) {
    m_border = border;
    m_borderWidth = width;
    update();
}

QSize BadgeLabel::sizeHint() const {
    const QFontMetrics metrics(m_font);
    // A text of 40 by 16 with padding 8, 3, 8, 3 asks for 56 by 22.
    return QSize(metrics.horizontalAdvance(m_text), metrics.height()).grownBy(m_padding);
}

void BadgeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    QPainterPath shape;
    shape.addPath(ContinuousShape::roundedRect(box, radius));
    painter.fillPath(shape, m_fill.resolved());
    if (m_border) {
        // A pen draws half its width on each side of the path. Moving the path in by that half
        // keeps the border's outer edge on the filled shape, and the radius shrinks with it: a
        // width of 2 on a radius of 11 gives a path 1 further in with radius 10.
        const qreal half = m_borderWidth / 2;
        QPainterPath inner;
        inner.addPath(ContinuousShape::roundedRect(box.adjusted(half, half, -half, -half), radius - half));
        painter.setPen(QPen(m_border->resolved(), m_borderWidth));
        painter.drawPath(inner);
    }
    painter.setFont(m_font);
    painter.setPen(m_textColor.resolved());
    painter.drawText(box.marginsRemoved(QMarginsF(m_padding)), Qt::AlignCenter, m_text);
}

} // namespace vantle
