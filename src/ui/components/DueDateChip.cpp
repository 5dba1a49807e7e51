/*
 * Shows a due date as a chip whose content depends on the current time. model() computes the
 * content afresh, and refresh() stores it in m_shown and updates the accessible name and geometry.
 * sizeHint() measures m_shown rather than asking the clock, so the size changes only through
 * refresh(), which runs when the date is set and at each paint.
 */
#include "DueDateChip.h"

#include "AccessibilityHidden.h"
#include "ContinuousShape.h"
#include "Symbols.h"
#include "Theme.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantle {

namespace {
const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");

qreal symbolBox() { return Symbols::boxSize(Theme::label11Medium().pixelSize()); }
} // namespace

DueDateChip::DueDateChip(const QString& isoDate, QWidget* parent) : QWidget(parent), m_isoDate(isoDate) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh(model());
}

void DueDateChip::setIsoDate(const QString& isoDate) {
    m_isoDate = isoDate;
    refresh(model());
    // Needed as well as refresh(), which asks for a new layout only when the size may differ.
    update();
}

std::optional<DueChipModel> DueDateChip::model() const {
    // Most cards have no date: the calendar is not read for them.
    if (m_isoDate.isEmpty())
        return std::nullopt;
    return DueChipModel::make(m_isoDate, Clock::now(), DueCalendar::current());
}

void DueDateChip::refresh(const std::optional<DueChipModel>& model) {
    const QString label = model ? model->label : QString();
    setAccessibleName(model ? model->accessibleLabel() : QString());
    // An empty chip is hidden from assistive technology, and shown to it again once there is a
    // model.
    AccessibilityHidden::apply(this, !model);
    // Compared before m_shown is overwritten. Only the label and the triangle affect the size, so
    // a change of tone alone causes no relayout.
    const bool resized = label != (m_shown ? m_shown->label : QString()) ||
                         (model && m_shown && model->showsWarning != m_shown->showsWarning);
    m_shown = model;
    if (resized)
        updateGeometry();
}

QSize DueDateChip::sizeHint() const {
    const auto& current = m_shown;
    if (!current)
        return QSize(0, 0);
    const QFontMetricsF metrics(Theme::label11Medium());
    qreal width = metrics.horizontalAdvance(current->label);
    qreal height = metrics.height();
    if (current->showsWarning) {
        width += symbolBox() + DueChipModel::kSpacing;
        height = std::max(height, symbolBox());
    }
    // Rounded up before padding so the text is not cut: an advance of 30.2 without a triangle
    // gives 31 + 14 = 45.
    return QSize(int(std::ceil(width)) + 2 * DueChipModel::kHorizontalPadding,
                 int(std::ceil(height)) + 2 * DueChipModel::kVerticalPadding);
}

void DueDateChip::paintEvent(QPaintEvent*) {
    const auto current = model();
    // A label can change just because time has passed. The new size is only requested here, so
    // this paint still fills the present rectangle.
    refresh(current);
    if (!current)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = rect();
    QPainterPath shape;
    shape = ContinuousShape::roundedRect(chip, DueChipModel::kCornerRadius);
    painter.fillPath(shape, current->tone.background.resolved());

    const QColor foreground = current->tone.foreground.resolved();
    const QFont& font = Theme::label11Medium();
    qreal x = chip.left() + DueChipModel::kHorizontalPadding;
    if (current->showsWarning) {
        const qreal box = symbolBox();
        Symbols::paint(painter, QRectF(x, chip.center().y() - box / 2, box, box), kWarningSymbol, font.pixelSize(),
                       QFont::Medium, foreground);
        // Moves the text on by the same box and spacing that sizeHint() added.
        x += box + DueChipModel::kSpacing;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, chip.top(), chip.right() - x, chip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     current->label);
}

} // namespace vantle
