/*
 * Hands the parent to ScaleFadeEffect, which does all the work.
 */
#include "PressFeedbackEffect.h"

namespace vantle {

PressFeedbackEffect::PressFeedbackEffect(QObject* parent) : ScaleFadeEffect(parent) {}

} // namespace vantle
