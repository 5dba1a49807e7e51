/*
 * Paints a centred row of three key caps that fall into place when the widget is first shown. The
 * show event starts one delayed spring per cap; each spring writes its cap's progress and asks for
 * a repaint. Painting turns that progress into opacity, height above the resting place and scale,
 * while the resting place itself is worked out afresh from the font and the widget's size.
 */
#include "ShortcutsFeatureView.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/ShortcutText.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vantle {

namespace {
constexpr qreal kPadding = 24;
constexpr qreal kSpacing = 12;
constexpr qreal kCapMinWidth = 44;
constexpr qreal kCapPadding = 12;
constexpr qreal kCornerRadius = 10;
constexpr qreal kDropHeight = 40;
constexpr qreal kStartScale = 0.7;
constexpr int kStaggerMs = 100;

QFont glyphFont() { return Fonts::system(30, QFont::Bold); }

// A soft shadow: the rounded shape drawn a few times, spread and fading.
void paintShadow(QPainter& painter, const QPainterPath& shape, QColor color, qreal radius, QPointF offset) {
    if (radius <= 0 || color.alphaF() <= 0)
        return;
    // With radius 6 there are six strokes, 12 down to 2 wide, reaching 6 down to 1 beyond the
    // edge. They overlap most near the edge, so the shadow is darkest there and fades outwards.
    // Radius 1 still gets two strokes.
    const int steps = std::max(2, int(radius));
    const qreal alpha = color.alphaF() / steps;
    painter.save();
    painter.translate(offset);
    painter.setBrush(Qt::NoBrush);
    for (int s = steps; s >= 1; --s) {
        QColor layer = color;
        layer.setAlphaF(float(alpha));
        painter.setPen(QPen(layer, qreal(s) * 2 * radius / steps));
        painter.drawPath(shape);
    }
    painter.restore();
}
} // namespace

ShortcutsFeatureView::ShortcutsFeatureView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth; a width of 320 gives a height of
    // 200.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Ctrl+Alt+S"));
}

ShortcutsFeatureView::~ShortcutsFeatureView() = default;

const std::array<QString, ShortcutsFeatureView::kCapCount>& ShortcutsFeatureView::glyphs() {
    // Written with the modifier glyphs and shown with the names this desktop
    // gives the keys.
    static const std::array<QString, kCapCount> glyphs{ShortcutText::forDisplay(QStringLiteral("\u2303")),
                                                       ShortcutText::forDisplay(QStringLiteral("\u2325")),
                                                       QStringLiteral("S")};
    return glyphs;
}

const std::array<qreal, ShortcutsFeatureView::kCapCount>& ShortcutsFeatureView::tilts() {
    static const std::array<qreal, kCapCount> tilts{-5, 0, 5};
    return tilts;
}

int ShortcutsFeatureView::heightForWidth(int width) const { return qRound(width / kAspectRatio); }

QSize ShortcutsFeatureView::sizeHint() const { return QSize(320, heightForWidth(320)); }

QRectF ShortcutsFeatureView::capRect(int i) const {
    // The caps share the row's height; each is as wide as its glyph asks.
    const QFontMetricsF metrics(glyphFont());
    // All widths are needed even for the first cap, because the row is centred as a whole. Glyphs
    // 50, 40 and 20 wide give caps of 74, 68 and 68, and a row of 234 with its two gaps; the
    // second cap then starts 86 from the row's left end. The index must be from 0 to 2.
    std::array<qreal, kCapCount> widths{};
    qreal total = 0;
    for (int c = 0; c < kCapCount; ++c) {
        widths[c] = std::max(kCapMinWidth, metrics.horizontalAdvance(glyphs()[c])) + 2 * kCapPadding;
        total += widths[c];
    }
    total += kSpacing * (kCapCount - 1);
    const qreal height = metrics.height() + 2 * kCapPadding;
    const QRectF area = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    qreal x = area.center().x() - total / 2;
    for (int c = 0; c < i; ++c)
        x += widths[c] + kSpacing;
    return QRectF(x, area.center().y() - height / 2, widths[i], height);
}

void ShortcutsFeatureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_didLand)
        return;
    // Set before anything moves, so hiding and showing the widget again never replays the drop.
    m_didLand = true;
    if (ReduceMotion::shared().isOn()) {
        for (int i = 0; i < kCapCount; ++i) {
            m_landed[i] = true;
            m_progress[i] = 1;
        }
        update();
        return;
    }
    for (int i = 0; i < kCapCount; ++i) {
        QPointer<ShortcutsFeatureView> self(this);
        // The caps start at 0, 100 and 200 ms. Having this widget as context drops a pending timer
        // when the widget is destroyed.
        QTimer::singleShot(i * kStaggerMs, this, [self, i] {
            if (self)
                self->land(i);
        });
    }
}

void ShortcutsFeatureView::land(int i) {
    m_landed[i] = true;
    auto animation = std::make_unique<QVariantAnimation>();
    Animation::spring(0.55, 0.55).applyTo(*animation);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Connected before the start, so that no value of the spring is missed.
    connect(animation.get(), &QVariantAnimation::valueChanged, this, [this, i](const QVariant& value) {
        m_progress[i] = value.toReal();
        update();
    });
    animation->start();
    // The animation has no parent; the member keeps it alive after this method returns, and it
    // would otherwise stop at once.
    m_animations[i] = std::move(animation);
}

void ShortcutsFeatureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < kCapCount; ++i) {
        const qreal t = m_progress[i];
        // Only the opacity is clamped. Offset and scale use the raw progress, so the spring's
        // overshoot shows: at 0.5 a cap is 20 above its place at scale 0.85, at 1.1 it is 4 below
        // at 1.03.
        const qreal opacity = std::clamp(t, 0.0, 1.0);
        if (opacity <= 0)
            continue;
        const QRectF cap = capRect(i);
        painter.save();
        painter.setOpacity(opacity);
        // The origin moves to the cap's centre so that scale and tilt act around it. The drop
        // comes before both, which keeps it vertical and unscaled.
        painter.translate(cap.center());
        painter.translate(0, -kDropHeight * (1 - t));
        const qreal scale = kStartScale + (1 - kStartScale) * t;
        painter.scale(scale, scale);
        painter.rotate(tilts()[i]);
        const QRectF local(-cap.width() / 2, -cap.height() / 2, cap.width(), cap.height());
        QPainterPath shape;
        shape.addPath(ContinuousShape::roundedRect(local, kCornerRadius));
        paintShadow(painter, shape, QColor(0, 0, 0, 51), 6, QPointF(0, 4));
        paintShadow(painter, shape, QColor(255, 255, 255, 230), 1, QPointF(0, -1));
        // Filled after the shadows, to cover the half of their strokes that falls inside the cap.
        painter.fillPath(shape, Theme::surface().resolved());
        painter.setPen(QPen(Theme::wash().resolved(), 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the outline stays within the cap's edge.
        painter.drawPath(
            ContinuousShape::roundedRect(local.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
        painter.setFont(glyphFont());
        painter.setPen(Theme::ink().resolved());
        painter.drawText(local, Qt::AlignCenter, glyphs()[i]);
        painter.restore();
    }
}

} // namespace vantle
