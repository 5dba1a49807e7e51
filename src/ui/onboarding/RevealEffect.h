#pragma once

#include "ui/effects/ScaleFadeEffect.h"

namespace vantle {

// The fade-and-grow of the onboarding's reveal and the slide of its screen
// changes: the widget and its children faded, scaled about their centre and
// moved sideways.
class RevealEffect : public ScaleFadeEffect {
    Q_OBJECT
public:
    explicit RevealEffect(QObject* parent = nullptr);

    using ScaleFadeEffect::setXOffset;
    using ScaleFadeEffect::xOffset;
};

} // namespace vantle
