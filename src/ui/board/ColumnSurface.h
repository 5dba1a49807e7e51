#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <deque>
#include <optional>

class QPainter;
class QRegion;

namespace vantle {

// A column's shape as it is drawn now: size, corner and resolved colours.
struct ColumnLook {
    QSize size;
    qreal radius = 0;
    QColor fill;
    QColor highlight;     // the drop highlight's wash over the fill; invalid: none
    QColor edge;          // the hairline border; invalid: none
    QColor highlightEdge; // the highlighted border; invalid: none

    bool operator==(const ColumnLook&) const = default;
};

// Draws a column's rounded shape. The list repaints the column under its
// tiles many times a second, and rasterising the whole antialiased outline
// for each paint was most of its cost (Qt splits a tall shape's spans over
// helper threads and waits for them). The shape is drawn once into an
// image, which the columns of one look share; a paint that only exposes
// rows between the corners, where that image is opaque, copies its pixels,
// which are the ones drawing straight gives. A paint that exposes a corner,
// which blends with what lies beneath, draws the shape straight as before.
class ColumnSurface {
public:
    // The shape over the `exposed` part, in the column's coordinates.
    // `background`, when valid, is filled first where the shape is drawn
    // straight (copied rows cover it whole).
    void paint(QPainter& painter, const QRegion& exposed, const ColumnLook& look, const QColor& background = {});
    // The shape drawn straight, at the painter's origin.
    static void draw(QPainter& painter, const ColumnLook& look);
    // How many drawn shapes the columns share now (at most kSharedImages).
    static size_t sharedImageCount();
    // Images of the looks drawn last, shared by the columns that have them.
    static constexpr size_t kSharedImages = 4;

private:
    // A look's shape drawn into an image, with the rows where it is opaque.
    struct Prepared {
        ColumnLook look;
        QPoint inset;
        QImage image;
        QRect opaque;
    };
    // Takes the image of the look, drawn when no column has it yet, when the
    // look or the shape's inset from the image's edges changed.
    void prepare(const ColumnLook& look, QPoint inset);
    static Prepared drawn(const ColumnLook& look, QPoint inset);
    static std::deque<Prepared>& sharedImages();

    std::optional<ColumnLook> m_look;
    QPoint m_inset;
    QImage m_image;
    QRect m_opaque; // in the column's coordinates
};

} // namespace vantle
