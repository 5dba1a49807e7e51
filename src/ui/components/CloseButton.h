#pragma once

#include "InteractiveButton.h"

namespace vantle {

// The small square button with a cross that closes a modal card or panel;
// clicked() is its action. Announced as "Close".
class CloseButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kSide = 30;
    static constexpr qreal kCornerRadius = 10;
    static constexpr int kSymbolSize = 14;

    explicit CloseButton(QWidget* parent = nullptr);

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
};

} // namespace vantle
