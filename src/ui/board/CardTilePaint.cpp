/*
 * Keeps the fonts, measured heights and drawing steps a card tile is painted with. Each font is a
 * function-local static, so its address holds for the life of the program and lineHeight() can use
 * it as a key. Heights and pictures are cached in plain statics without a lock, so the calls
 * belong on the GUI thread. paintStretched() takes the drawing as a callback and replays it from a
 * cached picture when the rectangle allows.
 */
#include "CardTilePaint.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <qdrawutil.h>

#include <cmath>

namespace vantle::CardTilePaint {

const QFont& titleFont() {
    static const QFont font = Fonts::system(14, QFont::Medium);
    return font;
}
const QFont& suggestionTitleFont() {
    static const QFont font = Fonts::system(14, QFont::DemiBold);
    return font;
}
const QFont& nudgeTitleFont() {
    static const QFont font = Fonts::monospaced(14);
    return font;
}
const QFont& sourceFont() {
    static const QFont font = Fonts::system(11, QFont::Medium);
    return font;
}
const QFont& meetingFont() {
    static const QFont font = Fonts::system(11);
    return font;
}
const QFont& nudgeHeaderFont() {
    static const QFont font = [] {
        QFont f = Fonts::system(11, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        return f;
    }();
    return font;
}
const QFont& countFont() {
    static const QFont font = Fonts::system(11);
    return font;
}

// Every font here is one of the static ones of this file, so its address
// names it; a board of thousands of cards asks this for each card.
int lineHeight(const QFont& font) {
    // A temporary font must not be passed in: its address could later belong to another font,
    // which would then get the wrong height.
    static QHash<const QFont*, int> heights;
    const auto it = heights.constFind(&font);
    if (it != heights.constEnd())
        return *it;
    return *heights.insert(&font, int(std::ceil(QFontMetricsF(font).height())));
}

int chipRowHeight() {
    // The probe is a real widget, so the first call must come after the QApplication exists.
    static const int height = [] {
        const TagChip probe(
            Tag{QStringLiteral("probe"), QStringLiteral("Probe"), QStringLiteral("#60a5fa"), 0},
            TagChip::Size::micro);
        return probe.sizeHint().height();
    }();
    return height;
}

ShadowPreset blend(const ShadowPreset& from, const ShadowPreset& to, qreal t) {
    // Only the alpha is mixed: at t = 1 the result has the alpha, radius and offset of `to` but
    // still the hue of `from`.
    QColor color = from.color;
    color.setAlphaF(from.color.alphaF() + (to.color.alphaF() - from.color.alphaF()) * t);
    return ShadowPreset{color, from.radius + (to.radius - from.radius) * t, from.x + (to.x - from.x) * t,
                        from.y + (to.y - from.y) * t};
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const ShadowPreset& shadow) {
    // A few widening translucent layers stand in for a blur.
    constexpr int kLayers = 3;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = kLayers; i >= 1; --i) {
        // With a radius of 12 the layers grow by 6, 4 and 2, widest first. Each has 1.6 / 3 of the
        // shadow's alpha, so an alpha of 0.1 gives about 0.05 per layer and 0.15 where the three
        // overlap.
        const qreal grow = shadow.radius * i / (2.0 * kLayers);
        QColor color = shadow.color;
        color.setAlphaF(shadow.color.alphaF() * 1.6 / kLayers);
        painter.setBrush(color);
        painter.drawPath(ContinuousShape::roundedRect(
            rect.translated(shadow.x, shadow.y).adjusted(-grow, -grow, grow, grow), radius + grow));
    }
    painter.restore();
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // A pen is centred on its path, so moving the path in by half the width keeps the stroke's
    // outer edge on the rectangle.
    const qreal half = width / 2;
    painter.drawPath(ContinuousShape::insetRoundedRect(rect, radius, half));
    painter.restore();
}

void paintLeadingStripe(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                        qreal width) {
    painter.save();
    // The clip gives the square bar the rounded corners. It replaces the caller's clip until
    // restore().
    painter.setClipPath(ContinuousShape::roundedRect(rect, radius));
    painter.fillRect(QRectF(rect.left(), rect.top(), width, rect.height()), color);
    painter.restore();
}

int shadowOutset(const ShadowPreset& shadow) {
    // Half the radius is what paintShadow()'s widest layer grows by. A radius of 12 with an offset
    // of (0, 4) gives 6 + 4 + 1 = 11.
    return int(std::ceil(shadow.radius / 2 + std::max(std::abs(shadow.x), std::abs(shadow.y)))) + 1;
}

void paintStretched(QPainter& painter, const QRectF& rect, qreal radius, int outset, const QString& key,
                    const std::function<void(QPainter&, const QRectF&)>& paint) {
    const QRect target = rect.toRect();
    // How far in from the rectangle's edge the picture still varies: the
    // corner, and whatever reaches out beyond the edge (a shadow's offset
    // moves its corner inwards by as much).
    const int reach = int(std::ceil(radius * (1 + ContinuousShape::kSmoothing))) + outset;
    // The middle needs at least two pixels to stretch: with a reach of 20, a side of 41 is drawn
    // directly and 42 uses the picture. Scaled or rotated painters are drawn directly too.
    if (QRectF(target) != rect || target.width() <= 2 * reach + 1 || target.height() <= 2 * reach + 1 ||
        painter.transform().type() > QTransform::TxTranslate) {
        paint(painter, rect);
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Only the pixel ratio is added here, so `key` itself must differ whenever the colours,
    // radius, outset or shadow do.
    const QString fullKey = key + QLatin1Char('|') + QString::number(dpr);
    // Few looks per theme; a theme change makes new keys, so the cache is
    // simply dropped when it grows.
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.constFind(fullKey);
    if (found == pictures.constEnd()) {
        if (pictures.size() > 64)
            pictures.clear();
        // The rectangle at its smallest: what varies, and one pixel between.
        const int side = 2 * reach + 1 + 2 * outset;
        QPixmap picture(QSize(side, side) * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            // The inner painter starts with default hints, hence the antialiasing, and its scope
            // ends before the pixmap is copied into the cache.
            QPainter inner(&picture);
            inner.setRenderHint(QPainter::Antialiasing);
            paint(inner, QRectF(outset, outset, 2 * reach + 1, 2 * reach + 1));
        }
        found = pictures.insert(fullKey, picture);
    }
    const int edge = outset + reach;
    qDrawBorderPixmap(&painter, target.marginsAdded(QMargins(outset, outset, outset, outset)),
                      QMargins(edge, edge, edge, edge), *found);
}

QSize decisionChipSize() {
    const QFontMetricsF metrics(Theme::label11Medium());
    // The 3 between symbol and text and the 7 of padding on either side are repeated in
    // paintDecisionChip(); change them together.
    const qreal width = Symbols::boxSize(8) + 3 + metrics.horizontalAdvance(QStringLiteral("Decision"));
    return QSize(int(std::ceil(width)) + 14, chipRowHeight());
}

void paintDecisionChip(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::decisionBadgeBackground().resolved());
    painter.drawPath(ContinuousShape::roundedRect(QRectF(rect), 4));
    const QColor ink = Theme::decisionBadgeForeground().resolved();
    const qreal box = Symbols::boxSize(8);
    // An integer centre names a pixel, and the half moves to its middle: rows 0 to 16 give 8, then
    // 8.5.
    Symbols::paint(painter, QRectF(rect.left() + 7, rect.center().y() + 0.5 - box / 2, box, box),
                   QStringLiteral("scale.3d"), 8, QFont::Normal, ink);
    painter.setFont(Theme::label11Medium());
    painter.setPen(ink);
    painter.drawText(QRectF(rect.left() + 7 + box + 3, rect.top(), rect.width(), rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Decision"));
    painter.restore();
}

} // namespace vantle::CardTilePaint
