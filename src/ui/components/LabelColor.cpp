#include "ui/components/LabelColor.h"

#include "ui/components/ThemeColor.h"

#include <QLabel>
#include <QPalette>

namespace vantle {

void colorLabel(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void colorLabel(QLabel* label, const ThemeColor& color) { colorLabel(label, color.resolved()); }

} // namespace vantle
