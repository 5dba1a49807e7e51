/*
 * Paints a small filled circle whose colour depends on the column's type. The type is stored, and
 * the colour is looked up and resolved at each paint, so a repaint is enough to follow a new type
 * or appearance.
 */
#include "ColumnHeaderDot.h"

#include "AccessibilityHidden.h"
#include "Theme.h"

#include <QPainter>

namespace vantle {

ColumnHeaderDot::ColumnHeaderDot(ColumnType columnType, QWidget* parent)
    : QWidget(parent), m_columnType(columnType) {
    setFixedSize(kDiameter, kDiameter);
    AccessibilityHidden::apply(this);
}

const ThemeColor& ColumnHeaderDot::color(ColumnType columnType) {
    return columnType == ColumnType::done ? Theme::emerald() : Theme::textTertiary();
}

void ColumnHeaderDot::setColumnType(ColumnType columnType) {
    // Schedules a repaint even when the type is unchanged.
    m_columnType = columnType;
    update();
}

void ColumnHeaderDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_columnType).resolved());
    painter.drawEllipse(QRectF(0, 0, kDiameter, kDiameter));
}

} // namespace vantle
