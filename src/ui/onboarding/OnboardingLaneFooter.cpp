/*
 * Draws a row of progress capsules that blend from one step to the next, and a text label for the
 * step. setCurrent keeps the step being left and runs a progress from 0 to 1; painting builds the
 * segments of both steps and mixes their widths and colours by that progress. The label is
 * independent of the row and measures itself from its text. Both repaint when the colour scheme
 * changes, which is enough because colours are resolved while painting.
 */
#include "OnboardingLaneFooter.h"

#include "OnboardingState.h"

#include "ui/components/Appearance.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantle {

OnboardingLaneFooter::OnboardingLaneFooter(int current, int total, qreal segmentWidth, qreal activeSegmentWidth,
                                           QWidget* parent)
    : QWidget(parent), m_current(current), m_total(std::max(0, total)), m_segmentWidth(segmentWidth),
      m_activeSegmentWidth(activeSegmentWidth), m_previous(current) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

// The step counts from 1, the loop from 0. For step 2 of 4, index 0 is done, index 1 is active and
// wider, and 2 and 3 are still ahead. A step of 0 leaves all segments ahead, and one past the
// total makes all of them done; neither has an active segment.
QList<OnboardingLaneFooter::Segment> OnboardingLaneFooter::segments(int current, int total, qreal segmentWidth,
                                                                    qreal activeSegmentWidth) {
    QList<Segment> out;
    for (int i = 0; i < total; ++i) {
        if (i < current - 1)
            out.append({Theme::accentLimeDeep(), segmentWidth});
        else if (i == current - 1)
            out.append({Theme::accentLime(), activeSegmentWidth});
        else
            out.append({Theme::wash(), segmentWidth});
    }
    return out;
}

void OnboardingLaneFooter::setCurrent(int current) {
    if (current == m_current)
        return;
    // Taken before m_current is overwritten, since it is the look the blend starts from.
    m_previous = m_current;
    m_current = current;
    m_animation.stop();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    // Asked at every change, so switching reduced motion takes effect from the next step on.
    if (ReduceMotion::shared().isOn()) {
        Animation::instant().applyTo(m_animation);
    } else {
        m_animation.setDuration(kAnimationMs);
        m_animation.setEasingCurve(QEasingCurve::OutQuad);
    }
    m_progress = 0.0;
    m_animation.start();
    update();
}

QList<qreal> OnboardingLaneFooter::drawnWidths() const {
    const QList<Segment> from = segments(m_previous, m_total, m_segmentWidth, m_activeSegmentWidth);
    const QList<Segment> to = segments(m_current, m_total, m_segmentWidth, m_activeSegmentWidth);
    QList<qreal> widths;
    // Both lists are built from m_total, so they share their indexes. With widths 10 and 30,
    // halfway from step 1 to step 2 the first segment has shrunk to 20 and the second has grown to
    // 20, so the row's overall width stays the same.
    for (int i = 0; i < to.size(); ++i)
        widths.append(from[i].width + (to[i].width - from[i].width) * m_progress);
    return widths;
}

QSize OnboardingLaneFooter::sizeHint() const {
    // The sum below assumes one active segment and would count -1 plain segments and gaps for an
    // empty row.
    if (m_total == 0)
        return QSize(0, kHeight);
    const qreal width = m_segmentWidth * (m_total - 1) + m_activeSegmentWidth + kSpacing * (m_total - 1);
    // Rounded up so that a fractional width is not cut off at the edge.
    return QSize(int(std::ceil(width)), kHeight);
}

void OnboardingLaneFooter::paintEvent(QPaintEvent*) {
    if (m_total == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<Segment> from = segments(m_previous, m_total, m_segmentWidth, m_activeSegmentWidth);
    const QList<Segment> to = segments(m_current, m_total, m_segmentWidth, m_activeSegmentWidth);
    const QList<qreal> widths = drawnWidths();
    // Summed from the widths as drawn at this moment, which keeps the row centred throughout the
    // blend.
    qreal total = kSpacing * (m_total - 1);
    for (qreal w : widths)
        total += w;
    qreal x = (width() - total) / 2.0;
    const qreal y = (height() - kHeight) / 2.0;
    for (int i = 0; i < m_total; ++i) {
        const QColor a = from[i].color.resolved();
        const QColor b = to[i].color.resolved();
        // Keeps each mixed channel between its two end colours, and so within the 0 to 1 that
        // fromRgbF accepts.
        const qreal p = std::clamp(m_progress, 0.0, 1.0);
        const QColor color = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * p, a.greenF() + (b.greenF() - a.greenF()) * p,
                                              a.blueF() + (b.blueF() - a.blueF()) * p,
                                              a.alphaF() + (b.alphaF() - a.alphaF()) * p);
        QPainterPath capsule;
        capsule.addPath(ContinuousShape::capsule(QRectF(x, y, widths[i], kHeight)));
        painter.fillPath(capsule, color);
        x += widths[i] + kSpacing;
    }
}

OnboardingScreenLabel::OnboardingScreenLabel(int number, const QString& title, QWidget* parent) : QWidget(parent) {
    QFont font = Fonts::system(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    // Has to come before set(), which sizes the label by measuring the text in this font.
    setFont(font);
    set(number, title);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void OnboardingScreenLabel::set(int number, const QString& title) {
    m_text = OnboardingState::screenLabel(number, title);
    setAccessibleName(m_text);
    // The resize serves a label placed by hand; updateGeometry tells a layout, if there is one,
    // that the size hint has changed.
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize OnboardingScreenLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height());
}

void OnboardingScreenLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::textPrimary().resolved());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace vantle
