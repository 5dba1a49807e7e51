#pragma once

#include "model/Tag.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace vantle {

// A file's tags as a short row of coloured dots, with "+N" for the rest;
// painted into the rows of the search list.
class FileTagDots {
public:
    static constexpr int kDot = 6;
    static constexpr int kSpacing = 2;

    // The width the row takes; 0 without tags.
    static int width(const QList<Tag>& tags, int maxDots);
    // Paints the row right-aligned in `rect`, centred vertically.
    static void paint(QPainter& painter, const QRectF& rect, const QList<Tag>& tags, int maxDots);
};

} // namespace vantle
