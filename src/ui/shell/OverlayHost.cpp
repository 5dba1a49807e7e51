/*
 * Stretches an overlay over its parent widget and keeps it topmost, by filtering the parent's
 * resize and child-added events.
 */
#include "OverlayHost.h"

#include <QEvent>
#include <QWidget>

namespace vantle {

OverlayHost::OverlayHost(QWidget* overlay) : QObject(overlay), m_overlay(overlay) {}

void OverlayHost::cover(QWidget* overlay) {
    QWidget* parent = overlay->parentWidget();
    if (!parent)
        return;
    // The filter is a child of the overlay, so both go together.
    parent->installEventFilter(new OverlayHost(overlay));
    overlay->setGeometry(parent->rect());
    overlay->raise();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) {
        auto* parent = static_cast<QWidget*>(watched);
        m_overlay->setGeometry(parent->rect());
        m_overlay->raise();
    }
    return false;
}

} // namespace vantle
