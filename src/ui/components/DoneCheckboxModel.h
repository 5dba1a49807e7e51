#pragma once

#include "ui/effects/Animation.h"

#include <QString>

#include <optional>

namespace vantle {

// What a card's done checkbox shows and says.
class DoneCheckboxModel {
public:
    enum class Drawing {
        checkedDisc, // emerald disc with a white check mark
        hoverRing,   // a faint ring: not done, card hovered
        empty,       // nothing drawn; the target stays clickable
    };

    static constexpr int kFrameSize = 22;
    static constexpr int kHitTarget = 28;
    static constexpr int kMarkSize = 14;
    static constexpr qreal kRingWidth = 1.5;
    static constexpr int kCheckSymbolSize = 11;

    static Drawing drawing(bool isDone, bool isCardHovered);
    static QString accessibleName(bool isDone);
    static QString accessibleHint();

    // How a change of done or of hover animates: not at all when the card
    // asks for no motion, instantly when the desktop reduces motion, else an
    // ease of 0.15 s.
    static std::optional<Animation> transition(bool reduceMotion, bool systemReducesMotion);
};

} // namespace vantle
