#pragma once

#include "ui/components/InteractiveButton.h"

namespace vantle {

// The dismiss button of a suggestion: "xmark" on a small wash square.
class SuggestionDismissButton : public InteractiveButton {
public:
    explicit SuggestionDismissButton(QWidget* parent);

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
};

} // namespace vantle
