#include "ui/components/LabelColor.h"

#include "ui/components/ThemeBinding.h"
#include "ui/components/ThemeColor.h"

#include <QLabel>

namespace vantle {

void colorLabel(QLabel* label, const QColor& color) {
    colorLabel(label, ThemeColor::fixed(color));
}

void colorLabel(QLabel* label, const ThemeColor& color) {
    // Drawn in this role wherever it sits: in a list's viewport or a button
    // a label would take its parent's text role, which this does not set.
    label->setForegroundRole(QPalette::WindowText);
    ThemeBinding::paletteRole(label, QPalette::WindowText, color);
}

} // namespace vantle
