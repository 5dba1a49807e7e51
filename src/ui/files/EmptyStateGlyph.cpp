/*
 * Paints a stroked glyph at the bottom centre of its widget and shifts it by a vertical offset
 * that one animation drives. Painting, hit testing and the burst's origin all ask glyphRect(), so
 * they agree while the glyph is in the air. A click is reported through tapped(); the jump and the
 * burst wait for the caller.
 */
#include "EmptyStateGlyph.h"

#include "ui/components/Theme.h"
#include "ui/components/VantleGlyph.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantle {

EmptyStateGlyph::EmptyStateGlyph(bool interactive, QWidget* parent) : QWidget(parent), m_interactive(interactive) {
    // Room above for the jump.
    setFixedSize(interactive ? QSize(160, 48 + 40) : QSize(48, 48));
    m_jump.setDuration(360);
    m_jump.setStartValue(0.0);
    m_jump.setEndValue(1.0);
    connect(&m_jump, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        // A parabola: t = 0.5 gives 14 * 4 * 0.25 = 14 points up, and t = 0 or 1 gives 0.
        m_offset = -kJumpHeight * 4 * t * (1 - t); // up and back down
        update();
    });
    connect(&m_jump, &QVariantAnimation::finished, this, [this] {
        m_offset = 0;
        update();
    });
    if (interactive)
        setCursor(Qt::PointingHandCursor);
}

QRectF EmptyStateGlyph::glyphRect() const {
    return QRectF((width() - kGlyphSize) / 2.0, height() - kGlyphSize + m_offset, kGlyphSize, kGlyphSize);
}

void EmptyStateGlyph::jump() {
    // start() does nothing while the animation runs, so stopping first lets a second jump begin
    // from the ground.
    m_jump.stop();
    m_jump.start();
}

void EmptyStateGlyph::spray() {
    QWidget* host = parentWidget() ? parentWidget() : this;
    // The layer is a child of the host, and the QPointer turns null if the host deletes it.
    if (!m_spray)
        m_spray = new ParticleSpray(host);
    // From 50 % of the glyph's width and 40 % of its height, where it is now.
    const QRectF box = glyphRect().translated(mapTo(host, QPoint()));
    const QPointF origin(box.left() + box.width() * 0.5, box.top() + box.height() * 0.4);
    // The origin is passed as fractions of the host's size: x = 200 in a host 800 wide becomes
    // 0.25.
    m_spray->fire(QPointF(origin.x() / host->width(), origin.y() / host->height()),
                  {Theme::accentLimeDeep().resolved()});
}

bool EmptyStateGlyph::isSpraying() const { return m_spray && m_spray->activeBursts() > 0; }

void EmptyStateGlyph::mousePressEvent(QMouseEvent* event) {
    if (m_interactive && event->button() == Qt::LeftButton && glyphRect().contains(event->position()))
        emit tapped();
    else
        QWidget::mousePressEvent(event);
}

void EmptyStateGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glyphRect();
    QPen pen(Theme::textTertiary().resolved(), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(VantleGlyph::path(box));
}

} // namespace vantle
