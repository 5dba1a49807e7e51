/*
 * Measures and paints a keyboard shortcut on a small rounded wash. Size and painting use the same
 * font, display text and paddings, so the text fits the size the chip asks for.
 */
#include "KeyHintChip.h"

#include "AccessibilityHidden.h"
#include "ContinuousShape.h"
#include "Fonts.h"
#include "ShortcutText.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantle {

namespace {
const QFont& chipFont() {
    // Built on first use, not at program start, when no application object exists yet for fonts.
    static const QFont font = Fonts::monospaced(KeyHintChip::kFontSize, QFont::DemiBold);
    return font;
}
} // namespace

KeyHintChip::KeyHintChip(const QString& keys, QWidget* parent) : QWidget(parent), m_keys(keys) {
    // Layouts keep the chip at exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibilityHidden::apply(this);
}

QString KeyHintChip::shownText() const { return ShortcutText::forDisplay(m_keys); }

QSize KeyHintChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // Rounded up so that a fraction of a pixel is not lost: an advance of 20.3 gives 21 + 8 = 29.
    return QSize(int(std::ceil(metrics.horizontalAdvance(shownText()))) + 2 * kHorizontalPadding,
                 int(std::ceil(metrics.height())) + 2 * kVerticalPadding);
}

void KeyHintChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip = ContinuousShape::roundedRect(QRectF(rect()), kCornerRadius);
    painter.fillPath(chip, Theme::wash().withOpacity(kWashOpacity).resolved());
    painter.setFont(chipFont());
    painter.setPen(Theme::textTertiary().resolved());
    painter.drawText(QRectF(rect()).adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding,
                                             -kVerticalPadding),
                     Qt::AlignCenter, shownText());
}

} // namespace vantle
