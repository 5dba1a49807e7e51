#pragma once

class QColor;
class QLabel;

namespace vantle {

class ThemeColor;

// Sets the colour a label draws its text in, leaving the rest of its palette.
void colorLabel(QLabel* label, const QColor& color);
void colorLabel(QLabel* label, const ThemeColor& color);

} // namespace vantle
