/*
 * Gives InteractiveButton the size, drawing and accessible name of a small cross button. The
 * painted square and the minimum hit target are separate CardTilePaint constants, so either can
 * change without the other.
 */
#include "SuggestionDismissButton.h"

#include "CardTilePaint.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QPainter>

namespace vantle {

SuggestionDismissButton::SuggestionDismissButton(QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    setHitTargetMinimum(CardTilePaint::kDismissHit);
    // The cross is only painted, so this name is what tells a screen reader the button's purpose.
    setAccessibleName(QStringLiteral("Dismiss suggested card"));
}

QSize SuggestionDismissButton::contentSizeHint() const {
    return QSize(CardTilePaint::kDismissFrame, CardTilePaint::kDismissFrame);
}

void SuggestionDismissButton::paintContent(QPainter& painter, const QRectF& rect) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::wash().resolved());
    painter.drawPath(ContinuousShape::roundedRect(rect, 6));
    Symbols::paint(painter, rect, QStringLiteral("xmark"), 10, QFont::DemiBold,
                   Theme::textSecondary().resolved());
}

} // namespace vantle
