/*
 * Presents rows that are painted, not widgets, to assistive technology as a list of static text
 * items. The list makes an item the first time its row is asked for, registers it with QAccessible
 * and remembers its id, so later calls return the same item. Items hold just a guarded pointer and
 * a row number, and read sentence, time and place from the widget on each call.
 */
#include "ActivityRowsAccessible.h"

#include "ActivityRows.h"
#include "ui/components/AccessibleFactory.h"

#include <QPointer>

namespace vantle {

namespace {

// One row: its sentence, with its time as the description.
class ActivityRowAccessible : public QAccessibleInterface {
public:
    ActivityRowAccessible(ActivityRows* rows, int row) : m_rows(rows), m_row(row) {}

    // An item can outlive its row when the feed gets shorter, or the widget itself; text and rect
    // then answer empty instead of reading past the events.
    bool isValid() const override { return m_rows && m_row < m_rows->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_rows ? m_rows->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_rows.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return m_rows->sentence(m_row);
        if (kind == QAccessible::Description)
            return m_rows->time(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_rows->rowRect(m_row);
        return QRect(m_rows->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !m_rows || !m_rows->isVisible();
        if (isValid()) {
            // The range is half open: with (3, 7), rows 3 to 6 are on screen and row 7 is
            // offscreen.
            const auto [first, end] = m_rows->rowsInView();
            state.offscreen = m_row < first || m_row >= end;
        }
        return state;
    }

private:
    QPointer<ActivityRows> m_rows;
    int m_row;
};

} // namespace

ActivityRowsAccessible::ActivityRowsAccessible(ActivityRows* rows)
    : QAccessibleWidget(rows, QAccessible::List) {}

// Registering handed the items to QAccessible's cache, so they are deleted there by id; otherwise
// they would outlive the list.
ActivityRowsAccessible::~ActivityRowsAccessible() {
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void ActivityRowsAccessible::install() {
    installAccessibleFactory<ActivityRows, ActivityRowsAccessible>();
}

ActivityRows* ActivityRowsAccessible::rows() const {
    return static_cast<ActivityRows*>(widget());
}

int ActivityRowsAccessible::childCount() const {
    return rows()->rowCount();
}

QAccessibleInterface* ActivityRowsAccessible::child(int index) const {
    if (index < 0 || index >= rows()->rowCount())
        return nullptr;
    auto found = m_items.constFind(index);
    if (found == m_items.constEnd())
        found = m_items.insert(
            index, QAccessible::registerAccessibleInterface(new ActivityRowAccessible(rows(), index)));
    return QAccessible::accessibleInterface(*found);
}

int ActivityRowsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        // An item made for a row that is gone still sits in the map, hence the check against the
        // row count.
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < rows()->rowCount() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface* ActivityRowsAccessible::childAt(int x, int y) const {
    const QPoint local = rows()->mapFromGlobal(QPoint(x, y));
    // Screen coordinates come in, and only the rows in view are tested; a point in none of them
    // gives null.
    const auto [first, end] = rows()->rowsInView();
    for (int row = first; row < end; ++row) {
        if (rows()->rowRect(row).contains(local))
            return child(row);
    }
    return nullptr;
}

} // namespace vantle
