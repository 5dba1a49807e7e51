#pragma once

#include "ui/components/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace vantle {

// A container drawn as a filled rounded rectangle, optionally with a 1 pt
// border inside its edge; a radius of 0 gives a plain fill.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(const ThemeColor& fill, qreal radius, QWidget* parent = nullptr);

    const ThemeColor& fill() const { return m_fill; }
    void setBorder(const ThemeColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_radius;
    std::optional<ThemeColor> m_border;
};

} // namespace vantle
