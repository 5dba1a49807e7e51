/*
 * Paints a round badge whose ring follows the pointer. Enter and leave events reach setHovered,
 * which runs m_ring; each value it yields is stored in m_ringOpacity and asks for a repaint, and
 * paintEvent combines that opacity with the signed-in state and the initial.
 */
#include "ProfileAvatar.h"

#include "ui/components/Fonts.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QPainter>

namespace vantle {

ProfileAvatar::ProfileAvatar(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    PointerOnHover::apply(this);
    m_ring.setStartValue(0.6);
    m_ring.setEndValue(1.0);
    connect(&m_ring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ringOpacity = value.toReal();
        update();
    });
}

void ProfileAvatar::setSignedIn(bool signedIn, const QString& initial) {
    m_signedIn = signedIn;
    m_initial = initial;
    update();
}

void ProfileAvatar::setHovered(bool hovered) {
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_ring.stop();
    Animation::easeInOut(kHoverMs / 1000.0).motionAdapted().applyTo(m_ring);
    // Starts from the opacity shown now: a pointer that leaves halfway, at 0.8, fades from 0.8 to
    // 0.6 without a jump.
    m_ring.setStartValue(m_ringOpacity);
    m_ring.setEndValue(hovered ? 1.0 : 0.6);
    m_ring.start();
}

void ProfileAvatar::enterEvent(QEnterEvent*) { setHovered(true); }
void ProfileAvatar::leaveEvent(QEvent*) { setHovered(false); }

void ProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSize, kSize);
    // The 28-pixel disc centred in 30 pixels leaves 1 pixel on each side for the ring.
    const QRectF disc(box.center() - QPointF(kDisc / 2.0, kDisc / 2.0), QSizeF(kDisc, kDisc));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_signedIn ? Theme::accentLime().resolved() : Theme::wash().resolved());
    painter.drawEllipse(disc);
    if (m_signedIn) {
        painter.setPen(Theme::onAccent().resolved());
        painter.setFont(Fonts::system(13, QFont::DemiBold));
        painter.drawText(disc, Qt::AlignCenter, m_initial);
    } else {
        Symbols::paint(painter, disc, QStringLiteral("person.fill"), 12, QFont::DemiBold,
                       Theme::textPrimary().resolved());
    }
    QColor ring = m_signedIn ? Theme::accentLimeDeep().resolved() : Theme::wash().resolved();
    // Scales the colour's own alpha: 0.5 at rest gives 0.3.
    ring.setAlphaF(float(ring.alphaF() * m_ringOpacity));
    QPen pen(ring, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward keeps the 1-pixel stroke whole inside the widget.
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace vantle
