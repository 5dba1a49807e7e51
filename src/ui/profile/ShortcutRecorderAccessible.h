#pragma once

#include <QAccessibleWidget>

namespace vantle {

class ShortcutRecorderField;

// What screen readers see of a shortcut recorder: a button that starts
// recording, and, while keys are held, the drawn clear mark as a button of
// its own ("Clear shortcut").
class ShortcutRecorderAccessible : public QAccessibleWidget {
public:
    explicit ShortcutRecorderAccessible(ShortcutRecorderField* field);
    ~ShortcutRecorderAccessible() override;

    // Makes recorders use this interface; safe to call many times.
    static void install();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    ShortcutRecorderField* field() const;
    QAccessibleInterface* clearMark() const;

    mutable QAccessible::Id m_clear = 0;
};

} // namespace vantle
