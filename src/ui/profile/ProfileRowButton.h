#pragma once

#include "ui/components/InteractiveButton.h"

#include <functional>

namespace vantle {

// A row of a profile card that takes clicks across its whole width: the
// label laid out with 16 points at the sides and 12 above and below, the
// pointing hand over it, no hover fill and no selection.
class ProfileRowButton : public InteractiveButton {
    Q_OBJECT
public:
    ProfileRowButton(QWidget* label, std::function<void()> action, QWidget* parent = nullptr);

protected:
    // The label fills the row, so its flexible space pushes the status and
    // chevron to the trailing edge.
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace vantle
