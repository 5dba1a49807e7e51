#include "RevealEffect.h"

namespace vantle {

RevealEffect::RevealEffect(QObject* parent) : ScaleFadeEffect(parent) {
    // The screens hold buttons with effects of their own.
    setPictureAtRest(true);
}

} // namespace vantle
