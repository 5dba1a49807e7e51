#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace vantle {

// Keeps a window on its screen whatever the scale: a saved or designed size
// larger than the screen's free area comes back at that area's size, a
// position off it comes back inside, and a minimum size never exceeds it.
class ScreenFit {
public:
    // Where keepOnScreen leaves a window once its frame is there: where it
    // is (moved only as far as the screen needs), or in the centre.
    enum class Placement { kept, centred };

    // `size` with each side at most `available`'s.
    static QSize boundedSize(const QSize& size, const QSize& available);
    // `client` (a window's inner frame) resized and moved so that, with the
    // window manager's `decoration` around it, it lies inside `available`.
    static QRect fittedFrame(const QRect& client, const QRect& available, const QMargins& decoration = {});

    // The free area (without panels) of the screen the window is on, or of
    // the primary screen before it has one; a pixel smaller at a fractional
    // scale, where Qt's rounding may take a pixel more.
    static QRect availableArea(const QWidget& window);
    // The decoration the window manager put around a shown window; none
    // before it is shown.
    static QMargins decoration(const QWidget& window);
    // A minimum size for `room`: `designed` where it fits, else a part of
    // the room, so that a window at a large scale can still be resized.
    static QSize reachableMinimum(const QSize& designed, const QSize& room);
    // `designed` made reachable in the window's free area, less its
    // decoration.
    static QSize boundedMinimum(const QWidget& window, const QSize& designed);
    // Centres the window, with its frame, on the free area of its screen;
    // one larger than the area keeps its title bar on it.
    static void centre(QWidget& window);
    // Moves and shrinks a top-level window until it lies on its screen; a
    // window of fixed size keeps a fixed size, bounded.
    static void fit(QWidget& window);
    // Fits the window when it is first shown, once more when the window
    // manager has put its frame around it, and when it changes screen.
    // `beforeFit`, when given, gets the free area (less the frame) first, for
    // a window whose content decides its size. A `centred` window is centred
    // again with its frame, at its first showing.
    static void keepOnScreen(QWidget& window, std::function<void(const QSize&)> beforeFit = {},
                             Placement placement = Placement::kept);
};

} // namespace vantle
