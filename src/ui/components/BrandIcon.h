#pragma once

#include <QIcon>
#include <QPixmap>

namespace vantle {

// The program's icon: the brand glyph in ink on a lime rounded square. The
// same picture ships as resources/icons/brand/vantle.svg, which the desktop
// shows for the program; here it is painted, so no image plugin loads for
// the windows' icon.
class BrandIcon {
public:
    static constexpr const char* kSvgResource = ":/icons/brand/vantle.svg";

    // Drawn at whatever size is asked for.
    static QIcon icon();
    static QPixmap pixmap(int side, qreal devicePixelRatio = 1.0);
};

} // namespace vantle
