#pragma once

#include "ScaleFadeEffect.h"

namespace vantle {

// The pressed and disabled looks of controls whose content is made of child
// widgets: the widget and its children scaled about their centre and faded.
class PressFeedbackEffect : public ScaleFadeEffect {
    Q_OBJECT
public:
    explicit PressFeedbackEffect(QObject* parent = nullptr);
};

} // namespace vantle
