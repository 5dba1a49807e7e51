/*
 * Draws a row of checkable segments and keeps one value, m_selection, in step with them. A click
 * writes the value, updates the segments, lays the row out and then emits selectionWritten;
 * setSelection() does the same from code without the signal. A segment paints from its hover wash
 * and active look, each moved between 0 and 1 by its own animation, and from a pulse read off the
 * clock while a timer asks for frames. The label's weight depends on the active state and can
 * change a segment's width, so layoutSegments() must follow a change of selection.
 */
#include "SectionPickerView.h"

#include "AccessibleRole.h"

#include "ContinuousShape.h"
#include "Fonts.h"
#include "Symbols.h"
#include "Theme.h"
#include "platform/Clock.h"
#include "ui/effects/ReduceMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {

// Blends each channel, alpha included: t of 0 gives a, 1 gives b, so a transparent wash can fade
// into an opaque surface.
QColor mixed(const QColor& a, const QColor& b, qreal t) {
    auto lerp = [t](float x, float y) { return float(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

// Scales the alpha the colour already has: 0.5 at opacity 0.5 becomes 0.25.
QColor withAlpha(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace

// ---- SectionPickerSegment ----

SectionPickerSegment::SectionPickerSegment(const SectionPickerItem& item, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_item(item) {
    setCheckable(true);
    setText(item.label);
    setToolTip(item.accessibilityLabel);
    setAccessibleName(item.accessibilityLabel);
    // One choice of several: a radio button of its picker's group.
    AccessibleRole::set(this, QAccessible::RadioButton);
    m_pulseFrames.setInterval(16);
    // The tick that finds the pulse over stops the timer but still repaints, so the last pulse
    // frame does not stay on screen.
    connect(&m_pulseFrames, &QTimer::timeout, this, [this] {
        if (!m_pulse.isRunning(Clock::now()))
            m_pulseFrames.stop();
        update();
    });
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverWash = value.toReal();
        update();
    });
    connect(&m_activeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_activeLook = value.toReal();
        update();
    });
    connect(this, &InteractiveButton::hoveredChanged, this, &SectionPickerSegment::animateHover);
}

void SectionPickerSegment::setActive(bool active) {
    // An unchanged state returns before a running animation is touched.
    if (active == isChecked())
        return;
    setChecked(active);
    updateGeometry();
    m_activeAnimation.stop();
    // Nobody sees a hidden segment change, so it takes its final look at once; the segments made
    // in the picker's constructor start this way.
    if (!isVisible()) {
        m_activeLook = active ? 1 : 0;
        update();
        return;
    }
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_activeAnimation);
    // Starts from the look as it stands: turned back at 0.4, it fades from 0.4 and does not jump
    // to 1 first.
    m_activeAnimation.setStartValue(m_activeLook);
    m_activeAnimation.setEndValue(active ? 1.0 : 0.0);
    m_activeAnimation.start();
}

void SectionPickerSegment::animateHover(bool hovered) {
    m_hoverAnimation.stop();
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_hoverAnimation);
    m_hoverAnimation.setStartValue(m_hoverWash);
    m_hoverAnimation.setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation.start();
}

// Only a change from false to true starts a pulse, and setting false lets a running one finish.
// Under reduce motion the flag is still stored, so turning that setting off later starts nothing
// until the next change to true.
void SectionPickerSegment::setPulsing(bool pulsing) {
    const bool starts = pulsing && !m_pulsing;
    m_pulsing = pulsing;
    if (!starts || ReduceMotion::shared().isOn())
        return;
    m_pulse.start(Clock::now());
    m_pulseFrames.start();
    update();
}

SectionPulse::Look SectionPickerSegment::pulseLook() const { return m_pulse.lookAt(Clock::now()); }

// Measuring and painting both take the font from here, so the reserved width fits the weight
// drawn.
QFont SectionPickerSegment::labelFont() const {
    return Fonts::system(kLabelSize, isActive() ? QFont::DemiBold : QFont::Medium);
}

QSize SectionPickerSegment::contentSizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const qreal symbol = m_item.systemImage.isEmpty() ? 0 : Symbols::boxSize(kSymbolSize) + kSpacing;
    // Rounded up, since a width cut down to whole pixels could clip the label's end.
    return QSize(int(std::ceil(2 * kHorizontalPadding + symbol + metrics.horizontalAdvance(m_item.label))), kHeight);
}

void SectionPickerSegment::paintContent(QPainter& painter, const QRectF& rect) {
    const SectionPulse::Look pulse = pulseLook();
    painter.save();
    // Multiplied into the opacity the painter arrives with, so a fade set by the caller is kept.
    painter.setOpacity(painter.opacity() * pulse.opacity);
    // Moving the centre to the origin and back makes the pulse scale about the segment's middle;
    // scaling alone would also shift it away from the painter's origin.
    painter.translate(rect.center());
    painter.scale(pulse.scale, pulse.scale);
    painter.translate(-rect.center());

    // The raised surface of the selected segment, else the hover wash.
    const QColor surface = Theme::surface().resolved();
    const QColor wash = withAlpha(Theme::washStrong().resolved(), m_hoverWash);
    // At rest and without hover this is fully transparent, and the fill is skipped.
    const QColor fill = mixed(wash, surface, m_activeLook);
    const QPainterPath shape = ContinuousShape::roundedRect(rect, kCornerRadius);
    if (fill.alpha() > 0)
        painter.fillPath(shape, fill);
    if (m_activeLook > 0) {
        QPen border(withAlpha(Theme::wash().resolved(), m_activeLook), kBorderWidth);
        painter.strokePath(ContinuousShape::insetRoundedRect(rect, kCornerRadius, kBorderWidth / 2), border);
    }

    const QColor ink = mixed(Theme::textSecondary().resolved(), Theme::textPrimary().resolved(), m_activeLook);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal symbolBox = m_item.systemImage.isEmpty() ? 0 : Symbols::boxSize(kSymbolSize);
    const qreal contentWidth = symbolBox + (symbolBox > 0 ? kSpacing : 0) + metrics.horizontalAdvance(m_item.label);
    // Symbol, gap and label are centred as one block: content 60 wide in a segment of 100 starts
    // 20 from its left edge.
    qreal x = rect.center().x() - contentWidth / 2;
    if (symbolBox > 0) {
        Symbols::paint(painter, QRectF(x, rect.center().y() - symbolBox / 2, symbolBox, symbolBox), m_item.systemImage,
                       kSymbolSize, isActive() ? QFont::DemiBold : QFont::Normal, ink);
        x += symbolBox + kSpacing;
    }
    painter.setFont(font);
    painter.setPen(ink);
    // Aligned left from x, since the centring is already done; the rectangle runs on to the
    // segment's right edge.
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_item.label);
    painter.restore();
}

// ---- SectionPickerView ----

SectionPickerView::SectionPickerView(const QList<SectionPickerItem>& items, const QVariant& selection,
                                     const std::optional<QVariant>& pulseTarget, QWidget* parent)
    : QWidget(parent), m_selection(selection), m_pulseTarget(pulseTarget) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibleRole::set(this, QAccessible::Grouping);
    for (const SectionPickerItem& item : items) {
        auto* segment = new SectionPickerSegment(item, this);
        segment->setActive(item.section == selection);
        // A segment shown already pulsing does not pulse.
        segment->setInitialPulsing(pulseTarget && *pulseTarget == item.section);
        // The section is captured by value because item is gone once the loop ends. The segments
        // are read at click time, so those appended after this one are included.
        connect(segment, &QAbstractButton::clicked, this, [this, section = item.section] {
            m_selection = section;
            for (SectionPickerSegment* s : std::as_const(m_segments))
                s->setActive(s->item().section == section);
            layoutSegments();
            // Emitted last, so a slot that reads the picker finds the new selection and layout.
            emit selectionWritten(section);
        });
        m_segments.append(segment);
    }
    layoutSegments();
}

// A section that matches no segment is stored all the same and leaves each segment inactive.
void SectionPickerView::setSelection(const QVariant& section) {
    m_selection = section;
    for (SectionPickerSegment* segment : std::as_const(m_segments))
        segment->setActive(segment->item().section == section);
    updateGeometry();
    layoutSegments();
}

// No target turns pulsing off for the whole row; a new target pulses only if its segment was not
// already marked as pulsing.
void SectionPickerView::setPulseTarget(const std::optional<QVariant>& section) {
    m_pulseTarget = section;
    for (SectionPickerSegment* segment : std::as_const(m_segments))
        segment->setPulsing(section && *section == segment->item().section);
}

// The first match wins, and null means no segment has this section.
SectionPickerSegment* SectionPickerView::segment(const QVariant& section) const {
    for (SectionPickerSegment* segment : m_segments)
        if (segment->item().section == section)
            return segment;
    return nullptr;
}

QSize SectionPickerView::sizeHint() const {
    int width = 2 * kPadding;
    // Spacing goes only between segments: widths 50, 60 and 70 give 180 plus two gaps and the
    // padding at both ends.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        width += m_segments[i]->sizeHint().width() + (i > 0 ? kSpacing : 0);
    return QSize(width, SectionPickerSegment::kHeight + 2 * kPadding);
}

// Places each segment at its own hinted width, whatever width the picker has, then reports the new
// total to the parent layout.
void SectionPickerView::layoutSegments() {
    int x = kPadding;
    for (SectionPickerSegment* segment : std::as_const(m_segments)) {
        const QSize size = segment->sizeHint();
        segment->setGeometry(x, kPadding, size.width(), SectionPickerSegment::kHeight);
        x += size.width() + kSpacing;
    }
    updateGeometry();
}

void SectionPickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSegments();
}

void SectionPickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    painter.fillPath(ContinuousShape::roundedRect(all, kCornerRadius), Theme::ink().withOpacity(kBackgroundOpacity).resolved());
    QPen border(Theme::wash().resolved(), kBorderWidth);
    // Inset by half the line, so that the border is not cut off at the widget's edge.
    painter.strokePath(ContinuousShape::insetRoundedRect(all, kCornerRadius, kBorderWidth / 2), border);
}

} // namespace vantle
