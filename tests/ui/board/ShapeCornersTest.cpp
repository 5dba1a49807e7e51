// Board and editor surfaces take their outline from the shared continuous
// corner: drawn at 4×, at the pixel where a quarter circle and the continuous
// curve differ most, the surface covers as much as the continuous curve.

#include "BoardGuiFixture.h"

#include "ui/board/CardDragPreview.h"
#include "ui/board/CardTilePaint.h"
#include "ui/board/CardView.h"
#include "ui/components/ContinuousShape.h"
#include "ui/editor/FloatingMarkdownToolbar.h"

#include <cmath>
#include <functional>

using namespace vantle;
using namespace vantle::test;

namespace {

// `path` filled black on white, `size` points at `scale`.
QImage mask(const QPainterPath& path, QSize size, int scale) {
    QImage image(size * scale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(path, Qt::black);
    return image;
}

// `widget` and its children on black at `scale`: a shadow adds nothing to
// black, so what lies outside the shape stays black.
QImage shown(QWidget* widget, int scale) {
    QImage image(widget->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double coverage(QRgb mask) {
    return 1.0 - qGray(mask) / 255.0;
}

struct CornerCase {
    const char* name;
    std::function<QWidget*(BoardGui&)> widget;
    // The shape's rectangle in the widget's coordinates.
    std::function<QRectF(QWidget*)> shape;
    qreal radius;
    // 4× where the widget draws at the target's scale; a tile keeps its
    // corners as a picture at the widget's own scale.
    int scale;
};

class ShapeCorners : public BoardGui {
protected:
    void SetUp() override {
        BoardGui::SetUp();
        setUpLook(ColorScheme::light);
    }
};

TEST_F(ShapeCorners, SurfacesShareTheContinuousCorner) {
    addStored(thisWeek, {"A"});
    show();
    // Whole, not still fading in: a fading tile draws as a layer at the
    // screen's scale.
    ASSERT_TRUE(waitUntil([&] {
        const CardView* tile = column(thisWeek).list()->tileFor("A");
        return tile && tile->presence() >= 1;
    }));
    FloatingMarkdownToolbar toolbar(FloatingMarkdownToolbar::Actions{});
    toolbar.adjustSize();
    CardDragPreview preview(QStringLiteral("A card being dragged"));

    const auto inset = [](int by) {
        return [by](QWidget* w) { return QRectF(w->rect()).adjusted(by, by, -by, -by); };
    };
    const CornerCase cases[] = {
        {"board tile", [](BoardGui& g) -> QWidget* { return g.column(g.thisWeek).list()->tileFor("A"); },
         inset(CardView::kMargin), CardTilePaint::kTileRadius, 1},
        {"column", [](BoardGui& g) -> QWidget* { return &g.column(g.thisWeek); }, inset(0), 14, 4},
        {"floating toolbar", [&](BoardGui&) -> QWidget* { return &toolbar; },
         inset(FloatingMarkdownToolbar::kMargin), 10, 4},
        {"drag preview", [&](BoardGui&) -> QWidget* { return &preview; }, inset(CardDragPreview::kShadowRoom),
         10, 4},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = c.widget(*this);
        ASSERT_TRUE(widget);
        ASSERT_FALSE(widget->size().isEmpty());
        const QRectF shape = c.shape(widget);
        const QImage drawn = shown(widget, c.scale);
        const QImage continuous =
            mask(ContinuousShape::roundedRect(shape, c.radius), widget->size(), c.scale);
        QPainterPath round;
        round.addRoundedRect(shape, c.radius, c.radius);
        const QImage circular = mask(round, widget->size(), c.scale);
        // The body's own colour, just inside the top edge past the corner.
        const QPoint inside = ((shape.topLeft() + QPointF(2 * c.radius, 2)) * c.scale).toPoint();
        const int body = qGray(drawn.pixel(inside));
        ASSERT_GT(body, 150) << "the surface is light on the black backdrop";
        // Both top corners: the pixel where the two outlines differ most.
        const int span = int(std::ceil(2 * c.radius)) * c.scale;
        const QPoint origins[] = {(shape.topLeft() * c.scale).toPoint(),
                                  (shape.topRight() * c.scale).toPoint() - QPoint(span, 0)};
        for (const QPoint& origin : origins) {
            QPoint p;
            double most = -1;
            for (int y = origin.y(); y < origin.y() + span; ++y)
                for (int x = origin.x(); x < origin.x() + span; ++x)
                    if (const double d =
                            std::abs(coverage(continuous.pixel(x, y)) - coverage(circular.pixel(x, y)));
                        d > most) {
                        most = d;
                        p = QPoint(x, y);
                    }
            ASSERT_GT(most, 0.1);
            const double expected = coverage(continuous.pixel(p));
            const double wrong = coverage(circular.pixel(p));
            const double seen = qGray(drawn.pixel(p)) / double(body);
            // Nearer the continuous curve's coverage than the circle's.
            EXPECT_LT(std::abs(seen - expected), std::abs(seen - wrong))
                << "pixel " << p.x() << "," << p.y() << ": drawn " << seen << ", continuous " << expected
                << ", circular " << wrong;
        }
    }
}

} // namespace
