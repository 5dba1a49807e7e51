#include "ColumnSurface.h"

#include "ui/components/ContinuousShape.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace vantle {

namespace {

// Drawn straight, the antialiased border's pixels depend a little on how
// far the shape lies from the device's left and top edges (by one level of
// 255 when that is under 16 pixels). The image keeps the shape the same
// distance from its own edges, up to this much.
constexpr int kMaxInset = 32;

bool whole(qreal value) {
    return std::abs(value - std::round(value)) < 1e-9;
}

// Where the column's corner is on the device, when a copy from the image
// lands on the very pixels drawing straight covers: the painter only moves,
// by whole pixels, and the device's left or top edge does not cut the
// column. (Scaled, Qt's copy of an image is not exact to the pixel.)
std::optional<QPoint> placement(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || !whole(transform.dx()) || !whole(transform.dy()) ||
        transform.dx() < 0 || transform.dy() < 0)
        return std::nullopt;
    return QPoint(int(std::lround(transform.dx())), int(std::lround(transform.dy())));
}

bool opaqueRow(const QImage& image, int y, int from, int to) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    return std::all_of(line + from, line + to, [](QRgb pixel) { return qAlpha(pixel) == 255; });
}

} // namespace

void ColumnSurface::paint(QPainter& painter, const QRegion& exposed, const ColumnLook& look, const QColor& background) {
    const std::optional<QPoint> origin = placement(painter);
    if (origin)
        prepare(look, QPoint(std::min(origin->x(), kMaxInset), std::min(origin->y(), kMaxInset)));
    painter.save();
    if (!origin || m_opaque.isEmpty() || !(exposed - QRegion(m_opaque)).isEmpty()) {
        // A corner is exposed: drawn straight, under the clip the paint
        // came with (Qt's border pixels there depend on that clip's kind).
        if (background.isValid())
            painter.fillRect(exposed.boundingRect(), background);
        draw(painter, look);
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // One rectangle at a time: a copy clipped to a rectangle is a plain blit.
    for (const QRect& rect : exposed) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawImage(QRectF(rect), m_image, QRectF(rect.translated(m_inset)));
        painter.restore();
    }
    painter.restore();
}

void ColumnSurface::draw(QPainter& painter, const ColumnLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(QPointF(0, 0), QSizeF(look.size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawPath(ContinuousShape::roundedRect(shape, look.radius));
    if (look.highlight.isValid()) {
        painter.setBrush(look.highlight);
        painter.drawPath(ContinuousShape::roundedRect(shape, look.radius));
    }
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = shape.adjusted(0.25, 0.25, -0.25, -0.25);
    if (look.edge.isValid()) {
        painter.setPen(QPen(look.edge, 0.5));
        painter.drawPath(ContinuousShape::roundedRect(edge, look.radius));
    }
    if (look.highlightEdge.isValid()) {
        painter.setPen(QPen(look.highlightEdge, 0.5));
        painter.drawPath(ContinuousShape::roundedRect(edge, look.radius));
    }
    painter.restore();
}

void ColumnSurface::prepare(const ColumnLook& look, QPoint inset) {
    if (m_look == look && m_inset == inset)
        return;
    m_look = look;
    m_inset = inset;
    if (look.size.isEmpty()) {
        m_image = QImage();
        m_opaque = QRect();
        return;
    }
    std::deque<Prepared>& shared = sharedImages();
    const auto found = std::find_if(shared.begin(), shared.end(), [&](const Prepared& prepared) {
        return prepared.look == look && prepared.inset == inset;
    });
    if (found == shared.end()) {
        shared.push_front(drawn(look, inset));
        if (shared.size() > kSharedImages)
            shared.pop_back();
    } else if (found != shared.begin()) {
        std::rotate(shared.begin(), found, found + 1);
    }
    m_image = shared.front().image;
    m_opaque = shared.front().opaque;
}

std::deque<ColumnSurface::Prepared>& ColumnSurface::sharedImages() {
    // The columns of a board mostly look alike: they share one image (on
    // the GUI thread only), so a board's first paint draws it once, not
    // once per column.
    static std::deque<Prepared> shared;
    return shared;
}

size_t ColumnSurface::sharedImageCount() { return sharedImages().size(); }

ColumnSurface::Prepared ColumnSurface::drawn(const ColumnLook& look, QPoint inset) {
    Prepared prepared{look, inset, QImage(look.size + QSize(inset.x() + kMaxInset, inset.y() + kMaxInset),
                                          QImage::Format_ARGB32_Premultiplied),
                      QRect()};
    QImage& image = prepared.image;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(inset);
        draw(painter, look);
    }
    // The rows between the corners: opaque whole, so a copy of them is what
    // drawing straight gives over anything.
    const int left = inset.x();
    const int right = inset.x() + look.size.width();
    int top = 0;
    while (top < look.size.height() && !opaqueRow(image, inset.y() + top, left, right))
        ++top;
    int bottom = top;
    while (bottom < look.size.height() && opaqueRow(image, inset.y() + bottom, left, right))
        ++bottom;
    if (bottom > top)
        prepared.opaque = QRect(0, top, look.size.width(), bottom - top);
    return prepared;
}

} // namespace vantle
