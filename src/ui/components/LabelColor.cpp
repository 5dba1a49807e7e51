#include "ui/components/LabelColor.h"

#include "ui/components/ThemeBinding.h"
#include "ui/components/ThemeColor.h"

#include <QLabel>

namespace vantle {

void colorLabel(QLabel* label, const QColor& color) {
    colorLabel(label, ThemeColor::fixed(color));
}

void colorLabel(QLabel* label, const ThemeColor& color) {
    ThemeBinding::paletteRole(label, QPalette::WindowText, color);
}

} // namespace vantle
