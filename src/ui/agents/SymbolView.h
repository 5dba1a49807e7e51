#pragma once

#include "ui/components/ThemeColor.h"

#include <QFont>
#include <QWidget>

namespace vantle {

// One named symbol (or, with the name "circle.fill", a filled dot) in a theme
// colour, sized like a glyph of the given point size or to a fixed side.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, qreal pointSize, QFont::Weight weight, const ThemeColor& color,
               QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    const ThemeColor& color() const { return m_color; }
    void setColor(const ThemeColor& color);
    // A square of `side` points instead of the symbol's own box.
    void setSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    QFont::Weight m_weight;
    ThemeColor m_color;
    int m_side = 0;
};

} // namespace vantle
