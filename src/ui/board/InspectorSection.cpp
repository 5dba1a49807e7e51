/*
 * Builds the inspector's heading labels and paints its rounded boxes, taking the colours from the
 * theme.
 */
#include "InspectorSection.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vantle {

QLabel* inspectorHeading(const QString& text, const ThemeColor& color, QWidget* parent) {
    // The capitals are made here once; a later setText() on the label has to bring its own.
    auto* label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = Fonts::system(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    colorLabel(label, color);
    return label;
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke runs along the middle of its path, so the box shrinks by half the width: with a
    // stroke of 1 it is inset by 0.5 and the line stays inside the widget.
    const QRectF box =
        QRectF(rect()).adjusted(m_strokeWidth / 2, m_strokeWidth / 2, -m_strokeWidth / 2, -m_strokeWidth / 2);
    const QPainterPath shape = ContinuousShape::roundedRect(box, 10);
    painter.fillPath(shape, Theme::subtleSurface().resolved());
    painter.strokePath(shape, QPen(Theme::wash().resolved(), m_strokeWidth));
}

} // namespace vantle
