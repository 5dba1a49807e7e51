/*
 * Draws a cross on a rounded square and leaves the button behaviour to InteractiveButton, which
 * calls contentSizeHint and paintContent for the look.
 */
#include "CloseButton.h"

#include "ContinuousShape.h"
#include "Symbols.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vantle {

CloseButton::CloseButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    setHitTargetMinimum(kSide);
    setAccessibleName(QStringLiteral("Close"));
}

QSize CloseButton::contentSizeHint() const { return QSize(kSide, kSide); }

void CloseButton::paintContent(QPainter& painter, const QRectF& rect) {
    // The square keeps its size and is centred, so a larger `rect` moves the background and the
    // cross together without stretching either.
    QRectF frame(0, 0, kSide, kSide);
    frame.moveCenter(rect.center());
    QPainterPath background;
    background = ContinuousShape::roundedRect(frame, kCornerRadius);
    painter.fillPath(background, Theme::washStrong().resolved());
    Symbols::paint(painter, frame, QStringLiteral("xmark"), kSymbolSize, QFont::Medium,
                   Theme::textPrimary().resolved());
}

} // namespace vantle
