#pragma once

#include <QAccessibleWidget>

namespace vantle {

// A widget that hands its keyboard focus on to another (a scroll area's
// viewport to the area, a notice under a field to the field) has focus, in
// QWidget's terms, whenever that one has: a screen reader would hear of two
// or three focused objects at once, hidden ones among them. Read through
// this, such a widget is focused only while it is itself the focus widget.
class ProxiedFocusAccessible : public QAccessibleWidget {
public:
    explicit ProxiedFocusAccessible(QWidget* widget);
    QAccessible::State state() const override;

    // Every plain widget with a focus proxy (the viewports), and each
    // widget marked, read so; installed once a run.
    static void install();
    // `widget`, a widget of its own kind with a focus proxy, reads so too.
    static void mark(QWidget* widget);
};

} // namespace vantle
