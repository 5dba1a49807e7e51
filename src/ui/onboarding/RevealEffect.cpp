#include "RevealEffect.h"

namespace vantle {

RevealEffect::RevealEffect(QObject* parent) : ScaleFadeEffect(parent) {}

} // namespace vantle
