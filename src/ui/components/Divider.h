#pragma once

#include "ThemeColor.h"

#include <QWidget>

namespace vantle {

// A one-point horizontal rule in a quiet theme colour (the wash unless
// told), the separator between the parts of a popover or a list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);
    Divider(const ThemeColor& color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
};

} // namespace vantle
