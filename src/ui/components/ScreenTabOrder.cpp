/*
 * Collects the controls Tab can reach under a root, groups them into rows by their geometry, and
 * chains them in that order. The order is a snapshot: apply() has to run again after the layout
 * changes.
 */
#include "ScreenTabOrder.h"

#include <QWidget>

#include <algorithm>

namespace vantle {

QList<QWidget*> ScreenTabOrder::controls(const QWidget* root) {
    struct Entry {
        QWidget* widget;
        QRect rect;
        int row = 0;
    };
    QList<Entry> entries;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Visibility is asked relative to root, so the order can be worked out while root itself
        // is hidden.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root) || !widget->isEnabled() ||
            widget->focusProxy() || widget->window() != root->window())
            continue;
        entries.append({widget, QRect(widget->mapTo(root, QPoint()), widget->size())});
    }
    // The row scan below needs the tops in ascending order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.rect.top() < b.rect.top(); });
    // The row's bottom grows with its lowest control. With heights of 30, tops 0 and 10 share a
    // row whose bottom is 39; top 40 starts the next.
    for (qsizetype i = 0, row = 0, bottom = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (i > 0 && entry.rect.top() > bottom) {
            ++row;
            bottom = entry.rect.bottom();
        } else {
            bottom = i == 0 ? entry.rect.bottom() : std::max<qsizetype>(bottom, entry.rect.bottom());
        }
        entry.row = int(row);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::make_pair(a.row, a.rect.left()) < std::make_pair(b.row, b.rect.left());
    });
    QList<QWidget*> ordered;
    for (const Entry& entry : std::as_const(entries))
        ordered.append(entry.widget);
    return ordered;
}

QList<QWidget*> ScreenTabOrder::apply(const QWidget* root) {
    const QList<QWidget*> ordered = controls(root);
    for (qsizetype i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1], ordered[i]);
    return ordered;
}

} // namespace vantle
