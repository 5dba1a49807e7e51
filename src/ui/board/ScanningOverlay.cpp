/*
 * Draws a wash over its whole area with a capsule notice near the bottom edge, and fades all of it
 * through one opacity effect. setScanning() starts the animation, its values go to the effect, and
 * its end hides the widget after a fade-out. noticeRect() is the shared source of the notice's
 * geometry: resizeEvent() places the ring's host and the spinner by it, and paintEvent() draws the
 * capsule and text by it.
 */
#include "ScanningOverlay.h"

#include "ui/components/AccessibilityHidden.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/RainbowRing.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {
// Used both to measure the notice and to draw it; with two different fonts the text would no
// longer fit its capsule.
QFont noticeFont() {
    return Fonts::system(14, QFont::DemiBold);
}
constexpr int kSpinner = 12;
} // namespace

ScanningOverlay::ScanningOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ring follows a plain host laid over the notice; the host is what
    // screen readers read the notice from, since the text is only drawn.
    auto* host = new QLabel(this);
    host->setAccessibleName(QString::fromUtf8(kNotice));
    m_noticeHost = host;
    m_noticeHost->setAttribute(Qt::WA_TransparentForMouseEvents);
    new RainbowRing(m_noticeHost, RainbowRing::Shape::capsule, 1.5);
    m_spinner = new VantleSpinner(kSpinner, Theme::textSecondary(), this);
    AccessibilityHidden::apply(m_spinner);
    // The effect applies to the child widgets too, so the ring and spinner fade together with the
    // painted parts.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(0);
    setGraphicsEffect(m_fade);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_fade->setOpacity(value.toReal()); });
    // A fade-in ends here as well, so the widget hides only when no scan is running.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_scanning)
            hide();
    });
    hide();
}

void ScanningOverlay::setScanning(bool scanning) {
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    if (scanning) {
        show();
        raise();
    }
    const Animation animation =
        ReduceMotion::shared().isOn() ? Animation::instant() : Animation::easeInOut(0.15);
    m_animation.stop();
    animation.applyTo(m_animation);
    // Starts from the current opacity: a scan that ends while the fade-in is at 0.6 fades from 0.6
    // to 0 without a jump.
    m_animation.setStartValue(m_fade->opacity());
    m_animation.setEndValue(scanning ? 1.0 : 0.0);
    m_animation.start();
}

QRect ScanningOverlay::noticeRect() const {
    const QFontMetricsF metrics(noticeFont());
    // The 32 is 16 of padding at each end and the 8 is the gap after the spinner: a text 150 wide
    // gives 150 + 12 + 8 + 32 = 202.
    const int width =
        int(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(kNotice)))) + kSpinner + 8 + 32;
    const int height = std::max(int(std::ceil(metrics.height())), kSpinner) + 16;
    return QRect((this->width() - width) / 2, this->height() - 32 - height, width, height);
}

void ScanningOverlay::resizeEvent(QResizeEvent*) {
    const QRect notice = noticeRect();
    m_noticeHost->setGeometry(notice);
    m_spinner->setGeometry(notice.left() + 16, notice.center().y() - kSpinner / 2, kSpinner, kSpinner);
}

void ScanningOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::accentWash().withOpacity(0.5).resolved());
    const QRectF notice(noticeRect());
    const qreal radius = notice.height() / 2;
    // The notice's shadow: black at 0.08, radius 16, 6 down.
    for (int i = 3; i >= 1; --i) {
        // Three stacked capsules stand in for a blur, the largest first: they grow by 8, about 5.3
        // and about 2.7, each with alpha 6 of 255, so the shadow is darkest where they overlap.
        const qreal grow = 16.0 * i / 6.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.08 / 3)));
        painter.drawPath(ContinuousShape::roundedRect(
            notice.translated(0, 6).adjusted(-grow, -grow, grow, grow), radius + grow));
    }
    // A thin material: the raised surface, slightly see-through.
    painter.setBrush(Theme::surfaceRaised().withOpacity(0.85).resolved());
    painter.drawPath(ContinuousShape::roundedRect(notice, radius));
    painter.setFont(noticeFont());
    painter.setPen(Theme::textPrimary().resolved());
    // The left inset of 16 + 12 + 8 = 36 clears the spinner that resizeEvent() puts 16 from the
    // edge.
    painter.drawText(notice.adjusted(16 + kSpinner + 8, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(kNotice));
}

} // namespace vantle
