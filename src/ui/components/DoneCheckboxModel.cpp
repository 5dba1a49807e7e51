/*
 * Maps the checkbox's flags to its drawing, spoken texts and animation, without keeping state.
 */
#include "DoneCheckboxModel.h"

namespace vantle {

DoneCheckboxModel::Drawing DoneCheckboxModel::drawing(bool isDone, bool isCardHovered) {
    // Done is tested first, so hovering a done card changes nothing.
    if (isDone)
        return Drawing::checkedDisc;
    return isCardHovered ? Drawing::hoverRing : Drawing::empty;
}

QString DoneCheckboxModel::accessibleName(bool isDone) {
    return isDone ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done");
}

QString DoneCheckboxModel::accessibleHint() { return QStringLiteral("Toggles whether this card is marked done."); }

std::optional<Animation> DoneCheckboxModel::transition(bool reduceMotion, bool systemReducesMotion) {
    // The card's own setting wins: no animation at all, even when the desktop would get an instant
    // one.
    if (reduceMotion)
        return std::nullopt;
    if (systemReducesMotion)
        return Animation::instant();
    return Animation::easeInOut(0.15);
}

} // namespace vantle
