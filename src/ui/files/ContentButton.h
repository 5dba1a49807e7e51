#pragma once

#include "ui/components/InteractiveButton.h"

namespace vantle {

// A button whose label is a row of widgets the caller builds.
class ContentButton : public InteractiveButton {
public:
    using InteractiveButton::InteractiveButton;
    using InteractiveButton::setContentWidget;
};

} // namespace vantle
