#pragma once

#include "ThemeColor.h"
#include "model/BoardEnums.h"

#include <QWidget>

namespace vantle {

// The 7 pt dot before a column's title: emerald for the done column,
// tertiary for the others. Decorative, so screen readers skip it.
class ColumnHeaderDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 7;

    explicit ColumnHeaderDot(ColumnType columnType, QWidget* parent = nullptr);

    static const ThemeColor& color(ColumnType columnType);

    void setColumnType(ColumnType columnType);
    ColumnType columnType() const { return m_columnType; }
    QSize sizeHint() const override { return QSize(kDiameter, kDiameter); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColumnType m_columnType;
};

} // namespace vantle
