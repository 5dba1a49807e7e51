#pragma once

#include "ui/components/ShadowPreset.h"

#include <QFont>
#include <QString>

#include <QRect>
#include <QSize>
#include <functional>

class QColor;
class QPainter;

namespace vantle::CardTilePaint {

// The tile's measures, in points.
constexpr int kInset = 12;
constexpr int kTopRow = 22; // the checkbox's and the dot's frame
constexpr int kGap = 8;
constexpr int kTitleLines = 4;
constexpr int kButtonRow = 28;
constexpr int kDismissFrame = 24;
constexpr int kDismissHit = 32;
constexpr qreal kTileRadius = 10;
constexpr qreal kLargeRadius = 14;
// The least fade at which a done title, in the primary colour, still reads.
constexpr qreal kDoneOpacity = 0.65;

const QFont& titleFont();
const QFont& suggestionTitleFont();
const QFont& nudgeTitleFont();
const QFont& sourceFont();
const QFont& meetingFont();
const QFont& nudgeHeaderFont();
const QFont& countFont();

// One of the fonts above's line height, taken once.
int lineHeight(const QFont& font);
// The height of the meta row: a micro tag chip's.
int chipRowHeight();

ShadowPreset blend(const ShadowPreset& from, const ShadowPreset& to, qreal t);
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const ShadowPreset& shadow);
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width);
// A bar of `width` along the left edge of the rounded rectangle.
void paintLeadingStripe(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                        qreal width);

// Draws what `paint` draws for a rounded rectangle (its shadow, fill and
// edges, reaching `outset` beyond it) at any size from one small picture kept
// under `key`: the straight edges are the same all along, so the picture is
// stretched there. A rectangle off the pixel grid is drawn directly.
void paintStretched(QPainter& painter, const QRectF& rect, qreal radius, int outset, const QString& key,
                    const std::function<void(QPainter&, const QRectF&)>& paint);
// How far a shadow reaches beyond its rectangle.
int shadowOutset(const ShadowPreset& shadow);

// The "Decision" chip of the meta row.
QSize decisionChipSize();
void paintDecisionChip(QPainter& painter, const QRect& rect);

} // namespace vantle::CardTilePaint
