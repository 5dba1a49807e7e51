/*
 * Builds a full-width clickable row around a ready-made label and runs the given action on each
 * click.
 */
#include "ProfileRowButton.h"

namespace vantle {

ProfileRowButton::ProfileRowButton(QWidget* label, std::function<void()> action, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    setContentsMargins(16, 12, 16, 12);
    setContentWidget(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty std::function throws when called, so a row without an action ignores clicks.
        if (action)
            action();
    });
}

void ProfileRowButton::resizeEvent(QResizeEvent* event) {
    InteractiveButton::resizeEvent(event);
    // toAlignedRect rounds outward to whole pixels; the intersection keeps the label inside the
    // row.
    contentWidget()->setGeometry(contentRect().toAlignedRect() & rect());
}

} // namespace vantle
