/*
 * Measures and paints a card's title on a rounded tile with a soft shadow. The constructor sizes
 * the widget from sizeHint(), and paintEvent() insets by the same shadow room and paddings, so the
 * two must change together. pixmap() sends a temporary instance through that same painting.
 */
#include "CardDragPreview.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {
QFont previewFont() { return Fonts::system(14, QFont::Medium); }
constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 8;
} // namespace

CardDragPreview::CardDragPreview(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

QSize CardDragPreview::sizeHint() const {
    const QFontMetricsF metrics(previewFont());
    const int text = int(std::ceil(metrics.horizontalAdvance(m_title)));
    // Text 100 wide gives a tile of 124 and a widget of 136; text 300 wide is held to 264, so the
    // widget is 276 and the title is elided when painted.
    const int width = std::min(kMaxWidth, text + 2 * kHorizontalPadding);
    const int height = int(std::ceil(metrics.height())) + 2 * kVerticalPadding;
    return QSize(width + 2 * kShadowRoom, height + 2 * kShadowRoom);
}

void CardDragPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    // Black at 0.33, radius 4, 2 down, as a few soft layers.
    for (int i = 3; i >= 1; --i) {
        // The layers grow by 2, 1.33 and 0.67, largest first, each with alpha 28, so they add up
        // towards the tile. The lowest edge is 2 + 2 = 4 below it, inside the shadow room of 6.
        const qreal grow = 4.0 * i / 6.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.33 / 3)));
        painter.drawPath(ContinuousShape::roundedRect(
            tile.translated(0, 2).adjusted(-grow, -grow, grow, grow), 10 + grow));
    }
    painter.setBrush(Theme::surfaceRaised().resolved());
    painter.drawPath(ContinuousShape::roundedRect(tile, 10));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::wash().resolved(), 1));
    // Half a pixel in, so the 1-wide outline stays within the tile; the radius shrinks by the same
    // half.
    painter.drawPath(ContinuousShape::roundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
    const QFont font = previewFont();
    painter.setFont(font);
    painter.setPen(Theme::textPrimary().resolved());
    const QRectF text = tile.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

QPixmap CardDragPreview::pixmap(const QString& title, qreal devicePixelRatio) {
    CardDragPreview preview(title);
    QPixmap pixmap(preview.size() * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    preview.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

} // namespace vantle
