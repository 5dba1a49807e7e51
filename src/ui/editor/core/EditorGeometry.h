#pragma once

#include <QRectF>
#include <QSizeF>

namespace vantle {

// Where the editor puts its text column and its floating toolbar.
class EditorGeometry {
public:
    EditorGeometry() = delete;

    static constexpr qreal kColumnWidth = 720;
    static constexpr qreal kHeadIndent = 34;
    static constexpr qreal kMinimumInset = 8;
    static constexpr qreal kVerticalInset = 24;
    // How far the toolbar host reaches down into the selection's first line.
    static constexpr qreal kToolbarOverlap = 8;

    // The horizontal inset of the text for a content area `width` wide: body
    // text is centred in a 720-point column once the view is wide enough.
    static qreal horizontalInset(qreal width);

    // The toolbar host's frame, for the selection's rectangle `selection`
    // relative to the visible area, the host's size and the scroll area's
    // size. `flipped` when y grows downwards.
    static QRectF toolbarFrame(const QRectF& selection, const QSizeF& host, const QSizeF& bounds, bool flipped);
};

} // namespace vantle
