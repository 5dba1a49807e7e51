#pragma once

#include "DoneCheckboxModel.h"
#include "InteractiveButton.h"

namespace vantle {

// A card's done toggle. It does not track the pointer itself: the card tile
// passes whether the card is hovered. clicked() asks to toggle.
class DoneCheckbox : public InteractiveButton {
    Q_OBJECT
public:
    DoneCheckbox(bool isDone, bool isCardHovered, bool reduceMotion, QWidget* parent = nullptr);

    bool isDone() const { return m_isDone; }
    bool isCardHovered() const { return m_isCardHovered; }
    void setDone(bool isDone);
    void setCardHovered(bool isCardHovered);
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    DoneCheckboxModel::Drawing drawing() const;
    // One drawing in a frame of kFrameSize, as the box shows it at rest; a
    // card tile draws its checkbox with it until it makes the widget.
    static void paintDrawing(QPainter& painter, const QRectF& frame, DoneCheckboxModel::Drawing drawing);
    // 1 once a change of drawing has finished animating.
    qreal transitionProgress() const { return m_progress; }

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
    qreal focusRingRadius() const override;

private:
    void changeDrawing(DoneCheckboxModel::Drawing previous);

    bool m_isDone;
    bool m_isCardHovered;
    bool m_reduceMotion;
    DoneCheckboxModel::Drawing m_previous;
    qreal m_progress = 1.0;
    QVariantAnimation m_transition;
};

} // namespace vantle
