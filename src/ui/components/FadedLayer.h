#pragma once

#include <QtGlobal>

#include <functional>

class QPainter;
class QWidget;

namespace vantle {

// Draws a widget's picture at an opacity as one layer, so overlapping parts
// (a fill under its border, a shadow under its body) do not show through
// each other. At full opacity `paint` draws straight onto `painter`.
void paintFadedLayer(QPainter& painter, const QWidget& widget, qreal opacity,
                     const std::function<void(QPainter&)>& paint);

} // namespace vantle
