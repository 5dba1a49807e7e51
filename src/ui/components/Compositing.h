#pragma once

namespace vantle {

// Whether translucent windows blend with what is behind them: on X11 only
// while a compositing manager owns the display's _NET_WM_CM_S<screen>
// selection; without one, the transparent parts of a window show black.
// Other platforms (Wayland, offscreen) always blend. Asked each time, so a
// compositor started or stopped meanwhile counts.
class Compositing {
public:
    static bool isActive();
};

} // namespace vantle
