#pragma once

#include "InteractiveButton.h"
#include "SectionPulse.h"

#include <QList>
#include <QTimer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace vantle {

// One segment of a section picker: the section it selects (its identity),
// a symbol, the visible text, and the text read by screen readers and shown
// as its tooltip.
struct SectionPickerItem {
    QVariant section;
    QString systemImage;
    QString label;
    QString accessibilityLabel;

    // Items are the same item when their sections are.
    bool operator==(const SectionPickerItem& other) const { return section == other.section; }
};

// One segment; checked while it is the selected one.
class SectionPickerSegment : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kSpacing = 4;
    static constexpr int kSymbolSize = 12;
    static constexpr int kLabelSize = 13;
    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kBorderWidth = 0.5;

    explicit SectionPickerSegment(const SectionPickerItem& item, QWidget* parent = nullptr);

    const SectionPickerItem& item() const { return m_item; }
    bool isActive() const { return isChecked(); }
    void setActive(bool active);
    bool isPulsing() const { return m_pulsing; }
    // Starts a pulse when this turns true (not for the first value).
    void setPulsing(bool pulsing);
    // The first value: remembered, never pulses.
    void setInitialPulsing(bool pulsing) { m_pulsing = pulsing; }
    bool isHoveredSegment() const { return isHovered(); }
    // 0 to 1: the hover wash's strength.
    qreal hoverWash() const { return m_hoverWash; }
    SectionPulse::Look pulseLook() const;

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
    void nextCheckState() override {}

private:
    QFont labelFont() const;
    void animateHover(bool hovered);

    SectionPickerItem m_item;
    bool m_pulsing = false;
    SectionPulse m_pulse;
    QTimer m_pulseFrames;
    qreal m_hoverWash = 0;
    qreal m_activeLook = 0;
    QVariantAnimation m_hoverAnimation;
    QVariantAnimation m_activeAnimation;
};

// The segmented control that switches between the sections of a screen: one
// segment per item, the selected one on a raised surface, the hovered one
// washed. Activating a segment (click, keyboard, screen reader) writes its
// section as the selection, also when it is already selected, and nothing
// else. Setting `pulseTarget` to a section pulses its segment three times.
class SectionPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 4;
    static constexpr int kSpacing = 4;
    static constexpr qreal kCornerRadius = 10;
    static constexpr qreal kBackgroundOpacity = 0.035;
    static constexpr qreal kBorderWidth = 0.5;

    SectionPickerView(const QList<SectionPickerItem>& items, const QVariant& selection,
                      const std::optional<QVariant>& pulseTarget = std::nullopt, QWidget* parent = nullptr);

    QVariant selection() const { return m_selection; }
    // The caller's side of the binding: shows `section` as selected.
    void setSelection(const QVariant& section);
    std::optional<QVariant> pulseTarget() const { return m_pulseTarget; }
    void setPulseTarget(const std::optional<QVariant>& section);

    const QList<SectionPickerSegment*>& segments() const { return m_segments; }
    SectionPickerSegment* segment(const QVariant& section) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Every activation of a segment, with its section.
    void selectionWritten(const QVariant& section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSegments();

    QList<SectionPickerSegment*> m_segments;
    QVariant m_selection;
    std::optional<QVariant> m_pulseTarget;
};

} // namespace vantle
