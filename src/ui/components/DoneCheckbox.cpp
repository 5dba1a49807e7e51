/*
 * Draws a card's done state and cross-fades between drawings when it changes. The done flag, the
 * card's hover and keyboard focus together select a drawing through DoneCheckboxModel. Each setter
 * notes the old drawing, changes its flag and calls changeDrawing(), which runs m_progress from 0
 * to 1 for paintContent() to blend by. Nothing here flips the done flag on a click; the owner
 * answers with setDone().
 */
#include "DoneCheckbox.h"

#include "Symbols.h"
#include "Theme.h"
#include "ui/effects/ReduceMotion.h"

#include <QPainter>

#include <algorithm>

namespace vantle {

using Drawing = DoneCheckboxModel::Drawing;

// m_previous leaves keyboard focus out, which does not show: at a progress of 1 it is not painted,
// and changeDrawing() sets it before a fade.
DoneCheckbox::DoneCheckbox(bool isDone, bool isCardHovered, bool reduceMotion, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent),
      m_isDone(isDone),
      m_isCardHovered(isCardHovered),
      m_reduceMotion(reduceMotion),
      m_previous(DoneCheckboxModel::drawing(isDone, isCardHovered)) {
    setHitTargetMinimum(DoneCheckboxModel::kHitTarget);
    setAccessibleName(DoneCheckboxModel::accessibleName(isDone));
    setAccessibleDescription(DoneCheckboxModel::accessibleHint());
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
}

// A box reached by the keyboard shows its ring as under the pointer, so the
// focus ring has something to go round.
Drawing DoneCheckbox::drawing() const {
    return DoneCheckboxModel::drawing(m_isDone, m_isCardHovered || hasKeyboardFocus());
}

qreal DoneCheckbox::focusRingRadius() const { return std::min(width(), height()) / 2.0; }

void DoneCheckbox::setDone(bool isDone) {
    if (isDone == m_isDone)
        return;
    // Must be read before the flag changes, as drawing() is computed from the current flags.
    const Drawing previous = drawing();
    m_isDone = isDone;
    // The name tells what a click would do, so it has to follow the state.
    setAccessibleName(DoneCheckboxModel::accessibleName(isDone));
    changeDrawing(previous);
}

void DoneCheckbox::setCardHovered(bool isCardHovered) {
    if (isCardHovered == m_isCardHovered)
        return;
    const Drawing previous = drawing();
    m_isCardHovered = isCardHovered;
    changeDrawing(previous);
}

void DoneCheckbox::changeDrawing(Drawing previous) {
    m_transition.stop();
    const auto animation = DoneCheckboxModel::transition(m_reduceMotion, ReduceMotion::shared().isOn());
    // Jumps to the end when motion is off, the box is not visible or the drawing stays the same,
    // as when hover changes on a done card: both sides are checkedDisc.
    if (!animation || previous == drawing() || !isVisible()) {
        m_progress = 1.0;
        update();
        return;
    }
    // Cross-fade from what was shown to the new drawing.
    m_previous = previous;
    animation->applyTo(m_transition);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    // Reset before start(), so that a value reported during the start is not overwritten with 0.
    m_progress = 0.0;
    m_transition.start();
    update();
}

QSize DoneCheckbox::contentSizeHint() const {
    return QSize(DoneCheckboxModel::kFrameSize, DoneCheckboxModel::kFrameSize);
}

void DoneCheckbox::paintContent(QPainter& painter, const QRectF& rect) {
    QRectF frame(0, 0, DoneCheckboxModel::kFrameSize, DoneCheckboxModel::kFrameSize);
    frame.moveCenter(rect.center());
    // Both layers multiply the opacity the painter came with, so a dimmed button stays dimmed. At
    // a progress of 0.25 the old drawing has 0.75 of it and the new one 0.25.
    const qreal base = painter.opacity();
    if (m_progress < 1.0) {
        painter.setOpacity(base * (1.0 - m_progress));
        paintDrawing(painter, frame, m_previous);
    }
    painter.setOpacity(base * m_progress);
    paintDrawing(painter, frame, drawing());
    painter.setOpacity(base);
}

// Changes the painter's pen and brush without restoring them, so callers must set their own
// afterwards. The 14-wide mark sits centred, 4 in from each side of a 22-wide frame.
void DoneCheckbox::paintDrawing(QPainter& painter, const QRectF& frame, Drawing drawing) {
    QRectF mark(0, 0, DoneCheckboxModel::kMarkSize, DoneCheckboxModel::kMarkSize);
    mark.moveCenter(frame.center());
    switch (drawing) {
    case Drawing::checkedDisc:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::emerald().resolved());
        painter.drawEllipse(mark);
        Symbols::paint(painter, mark, QStringLiteral("checkmark"), DoneCheckboxModel::kCheckSymbolSize, QFont::Bold,
                       Qt::white);
        break;
    case Drawing::hoverRing: {
        // Stroked inside the circle's edge.
        const qreal inset = DoneCheckboxModel::kRingWidth / 2;
        painter.setPen(QPen(Theme::controlOutline().resolved(),
                            DoneCheckboxModel::kRingWidth));
        painter.setBrush(Qt::NoBrush);
        // A ring width of 1.5 gives an inset of 0.75: the path's radius is 6.25 and the stroke
        // covers 5.5 to 7, the mark's edge.
        painter.drawEllipse(mark.adjusted(inset, inset, -inset, -inset));
        break;
    }
    case Drawing::empty:
        break;
    }
}

} // namespace vantle
