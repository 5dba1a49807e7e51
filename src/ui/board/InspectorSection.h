#pragma once

#include "ui/components/ThemeColor.h"

#include <QLabel>
#include <QWidget>

namespace vantle {

// A section's small capitalised heading in the inspector.
QLabel* inspectorHeading(const QString& text, const ThemeColor& color, QWidget* parent);

// A rounded card with a fill and an inner stroke, as the empty state of the
// linked files and the context block have.
class RoundedBox : public QWidget {
public:
    RoundedBox(qreal strokeWidth, QWidget* parent) : QWidget(parent), m_strokeWidth(strokeWidth) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_strokeWidth;
};

} // namespace vantle
