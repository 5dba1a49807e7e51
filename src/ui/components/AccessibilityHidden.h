#pragma once

class QWidget;

namespace vantle {

// Keeps purely decorative widgets (dots, key hints) away from screen readers.
class AccessibilityHidden {
public:
    static void apply(QWidget* widget, bool hidden = true);
    static bool isHidden(const QWidget* widget);
};

} // namespace vantle
