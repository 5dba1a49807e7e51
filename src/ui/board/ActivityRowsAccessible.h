#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace vantle {

class ActivityRows;

// What screen readers see of the drawn activity rows: a list whose items are
// the rows, each read as its sentence with its time as the description.
// Items are made when a reader asks for them.
class ActivityRowsAccessible : public QAccessibleWidget {
public:
    explicit ActivityRowsAccessible(ActivityRows* rows);
    ~ActivityRowsAccessible() override;

    // Makes the rows use this interface; safe to call many times.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    ActivityRows* rows() const;

    mutable QHash<int, QAccessible::Id> m_items;
};

} // namespace vantle
