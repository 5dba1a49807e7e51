/*
 * Paints a rounded field around QLineEdit's own text drawing. The constructor turns off the stock
 * frame, focus ring and base fill, and paintEvent() then works in layers: background and border,
 * the stock text and cursor, and last the focus ring.
 */
#include "RoundedTextField.h"

#include "ButtonStyle.h"
#include "ContinuousShape.h"
#include "Theme.h"
#include "ThemedButtonSize.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantle {

RoundedTextField::RoundedTextField(QWidget* parent) : RoundedTextField(QString(), parent) {}

RoundedTextField::RoundedTextField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(kHorizontalInset, 0, kHorizontalInset, 0);
    setFixedHeight(fieldHeight());
    clearStockBackground();
}

// The label's line height is rounded up, 16.2 to 17, and passed through the primary button style;
// the label width is 0 because only the height is read.
int RoundedTextField::fieldHeight() {
    const ThemedButtonMetrics regular = ThemedButtonMetrics::of(ThemedButtonSize::regular);
    const int label = int(std::ceil(QFontMetricsF(regular.labelFont()).height()));
    return ButtonStyle::primary(ThemedButtonSize::regular).sizeForLabel(QSize(0, label)).height();
}

void RoundedTextField::clearStockBackground() {
    // The style fills the whole rectangle with the base colour before the
    // text; the rounded field is painted here instead. A role set on the
    // widget stays through the appearance's palette changes.
    QPalette clear = palette();
    // A group left out would bring the square fill back when the window is inactive or the field
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        clear.setColor(group, QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void RoundedTextField::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QLineEdit opens its own on the same widget, hence the
        // block.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, the 1 wide border covers whole pixels at the edge instead of straddling
        // it.
        const QPainterPath shape =
            ContinuousShape::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);
        painter.fillPath(shape, Theme::surface().resolved());
        painter.setPen(QPen(Theme::washStrong().resolved(), 1));
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        Theme::paintFocusRing(painter, QRectF(rect()), kCornerRadius);
    }
}

} // namespace vantle
