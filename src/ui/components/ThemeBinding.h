#pragma once

#include "ThemeColor.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

class QLabel;
class QObject;
class QWidget;

namespace vantle {

// What a widget takes from the theme once, kept in step with the appearance:
// a palette role set to a theme colour, a symbol's picture drawn in one, or
// any other work that resolves theme colours (a style sheet) is done now
// and again at each switch of the appearance, for the widget's life.
// Giving a widget the same thing again replaces what it had.
class ThemeBinding {
public:
    // `role` of the widget's palette, in every colour group.
    static void paletteRole(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color);
    // The label shows the symbol (see Symbols) in `color`.
    static void symbol(QLabel* label, const QString& name, qreal pointSize, QFont::Weight weight,
                       const ThemeColor& color);
    // Runs `apply` now and after each switch; `key` names it among the
    // widget's other work, so that a second call with one key replaces the
    // first.
    static void follow(QWidget* widget, const QString& key, std::function<void()> apply);
};

} // namespace vantle
