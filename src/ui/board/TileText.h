#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vantle {

// Word-wrapped text of the tiles, measured and drawn the same way: at most
// `maxLines` lines (0: no limit), the last one cut at its tail.
namespace TileText {

// Lines as they are drawn, and their height.
struct Laid {
    QStringList lines;
    int height = 0;
};

Laid layOut(const QString& text, const QFont& font, int width, int maxLines);
void draw(QPainter& painter, const QPointF& topLeft, const Laid& laid, const QFont& font, const QColor& color,
          bool struckThrough = false);

int height(const QString& text, const QFont& font, int width, int maxLines);
void draw(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font, int width,
          int maxLines, const QColor& color, bool struckThrough = false);

} // namespace TileText

} // namespace vantle
