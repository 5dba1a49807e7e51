#pragma once

class QColor;
class QLabel;

namespace vantle {

class ThemeColor;

// Sets the colour a label draws its text in, wherever it lies (a page, a
// button, a list), leaving the rest of its palette. A theme colour follows
// the appearance; a plain colour stays as given.
void colorLabel(QLabel* label, const QColor& color);
void colorLabel(QLabel* label, const ThemeColor& color);

} // namespace vantle
