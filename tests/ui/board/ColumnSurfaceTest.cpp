// A column's shape copied from its image shows the very pixels drawing it
// straight gives, and a paint of the rows between its corners copies rather
// than rasterising the outline again.

#include "ui/board/ColumnSurface.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <vector>

using namespace vantle;

namespace {

ColumnLook lookOf(qreal highlight) {
    ColumnLook look;
    look.size = QSize(288, 772);
    look.radius = 14;
    look.fill = QColor("#f2f1ee");
    if (highlight > 0) {
        look.highlight = QColor::fromRgbF(0.96f, 0.98f, 0.93f, float(0.55 * highlight));
        look.highlightEdge = QColor::fromRgbF(0.35f, 0.48f, 0.1f, float(0.45 * highlight));
    }
    if (highlight < 1)
        look.edge = QColor::fromRgbF(0, 0, 0, float(0.08 * (1 - highlight)));
    return look;
}

const QColor kBoard("#e9e8e4");

// A device the column sits on, `origin` points from its corner, at `scale`.
QImage device(int scale) {
    QImage image(QSize(700, 900) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(kBoard);
    return image;
}

// Counts what a painter asks of its device.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPath(const QPainterPath&) override { ++shapes; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++shapes; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++copies; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++copies; }
    Type type() const override { return QPaintEngine::User; }

    int shapes = 0;
    int copies = 0;
};

class CountingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 700;
        case PdmHeight:
            return 900;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    mutable CountingEngine engine;
};

} // namespace

TEST(ColumnSurface, CopiedRowsAreThePixelsDrawingStraightGives) {
    struct Case {
        const char* name;
        int scale;
        QPoint origin;
        QRegion exposed; // in the column's coordinates
        qreal highlight;
    };
    const Case cases[] = {
        {"a strip of the list", 1, {24, 24}, QRegion(0, 100, 288, 40), 0},
        {"the whole list", 1, {328, 24}, QRegion(0, 38, 288, 702), 0},
        {"near the device's left edge", 1, {5, 3}, QRegion(0, 100, 288, 40), 0},
        {"16 pixels from the device's left edge", 1, {16, 40}, QRegion(0, 100, 288, 40), 0},
        {"past the inset kept", 1, {40, 50}, QRegion(0, 100, 288, 40), 0},
        {"several rectangles", 1, {24, 24}, QRegion(0, 60, 288, 20) + QRegion(10, 300, 100, 50), 0},
        {"at twice the scale (drawn straight)", 2, {24, 24}, QRegion(0, 100, 288, 40), 0},
        {"half way into the drop highlight", 1, {24, 24}, QRegion(0, 100, 288, 40), 0.5},
        {"the drop highlight whole", 1, {24, 24}, QRegion(0, 100, 288, 40), 1},
        {"a corner exposed", 1, {24, 24}, QRegion(0, 0, 288, 38), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnLook look = lookOf(c.highlight);
        QImage straight = device(c.scale);
        {
            QPainter painter(&straight);
            painter.translate(c.origin);
            ColumnSurface::draw(painter, look);
        }
        ColumnSurface surface;
        QImage copied;
        // Twice: the second paint comes from the image the first one made.
        for (int paint = 0; paint < 2; ++paint) {
            copied = device(c.scale);
            QPainter painter(&copied);
            painter.translate(c.origin);
            surface.paint(painter, c.exposed, look);
        }
        // Drawn straight, the shape paints past what is exposed (a widget's
        // paint is clipped to it); a copy does not.
        const bool drawnStraight = c.scale != 1 || c.exposed.intersects(QRect(0, 0, 288, 30));
        int differing = 0;
        int outside = 0;
        for (int y = 0; y < copied.height(); ++y) {
            for (int x = 0; x < copied.width(); ++x) {
                const QPoint point = QPoint(x, y) / c.scale - c.origin;
                if (c.exposed.contains(point))
                    differing += straight.pixel(x, y) != copied.pixel(x, y);
                else
                    outside += copied.pixel(x, y) != kBoard.rgb();
            }
        }
        EXPECT_EQ(differing, 0);
        if (!drawnStraight) {
            EXPECT_EQ(outside, 0) << "painted outside what was exposed";
        }
    }
}

TEST(ColumnSurface, RowsBetweenTheCornersAreCopiedNotDrawn) {
    const ColumnLook look = lookOf(0);
    ColumnSurface surface;
    CountingDevice target;
    {
        QPainter painter(&target);
        painter.translate(24, 24);
        surface.paint(painter, QRegion(0, 38, 288, 702) + QRegion(0, 745, 10, 2), look);
    }
    EXPECT_EQ(target.engine.shapes, 0);
    EXPECT_EQ(target.engine.copies, 2);

    // A corner blends with what lies beneath: drawn.
    target.engine.shapes = 0;
    {
        QPainter painter(&target);
        painter.translate(24, 24);
        surface.paint(painter, QRegion(0, 0, 288, 38), look);
    }
    EXPECT_GT(target.engine.shapes, 0);
}

// Columns of one look share one drawn shape, and only the looks drawn last
// are kept, however many sizes a resized window went through.
TEST(ColumnSurface, ColumnsShareTheShapesOfTheLastFewLooks) {
    const auto paintAll = [](std::vector<ColumnSurface>& surfaces, const ColumnLook& look) {
        QImage target = device(1);
        QPainter painter(&target);
        painter.translate(24, 24);
        for (ColumnSurface& surface : surfaces)
            surface.paint(painter, QRegion(0, 100, 288, 40), look);
    };
    std::vector<ColumnSurface> columns(5);
    for (int height = 500; height < 500 + 3 * int(ColumnSurface::kSharedImages); height += 3) {
        ColumnLook look = lookOf(0);
        look.size.setHeight(height);
        paintAll(columns, look);
    }
    EXPECT_EQ(ColumnSurface::sharedImageCount(), ColumnSurface::kSharedImages);
}
