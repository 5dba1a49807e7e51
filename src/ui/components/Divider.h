#pragma once

#include <QWidget>

namespace vantle {

// A one-point horizontal rule in the quiet wash colour, the separator
// between the parts of a popover, a sheet or a list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantle
