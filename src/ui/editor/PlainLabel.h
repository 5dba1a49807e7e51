#pragma once

#include "ui/components/ThemeColor.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace vantle {

// A label that shows `text` as it is, never as markup.
inline QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Sets one colour role of the widget's palette to the theme colour as it
// resolves now.
inline void setTextColor(QWidget* widget, const ThemeColor& color, QPalette::ColorRole role = QPalette::WindowText) {
    QPalette palette = widget->palette();
    palette.setColor(role, color.resolved());
    widget->setPalette(palette);
}

} // namespace vantle
