#pragma once

#include "ui/components/ThemeColor.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The step footer: one 3 pt capsule per step in a row (spacing 6); steps
// done in deep lime, the current one wider in lime, the rest faint. A
// change of step glides the wide segment along the row.
class OnboardingLaneFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;
    static constexpr int kHeight = 3;
    static constexpr int kAnimationMs = 400;

    struct Segment {
        ThemeColor color;
        qreal width = 0;
        bool operator==(const Segment&) const = default;
    };

    OnboardingLaneFooter(int current, int total, qreal segmentWidth, qreal activeSegmentWidth,
                         QWidget* parent = nullptr);

    // The segments for step `current` (1-based) of `total`.
    static QList<Segment> segments(int current, int total, qreal segmentWidth, qreal activeSegmentWidth);

    int current() const { return m_current; }
    // Moves to another step, animated (instant under reduced motion).
    void setCurrent(int current);
    // The widths as drawn now (between two steps while animating).
    QList<qreal> drawnWidths() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_current;
    int m_total;
    qreal m_segmentWidth;
    qreal m_activeSegmentWidth;
    int m_previous;
    qreal m_progress = 1.0;
    QVariantAnimation m_animation;
};

// The numbered screen label of the top-left corner, "01 · WELCOME": 11 pt
// semibold, upper-cased, tracking 0.6. Never animated.
class OnboardingScreenLabel : public QWidget {
    Q_OBJECT
public:
    OnboardingScreenLabel(int number, const QString& title, QWidget* parent = nullptr);

    void set(int number, const QString& title);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace vantle
