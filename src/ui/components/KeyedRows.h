#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

namespace vantle {

// Shows one row per item in `layout`, in the items' order, keeping rows by
// key: a row whose key is still there is updated and moved in place, a new key
// gets a new row, and the rows whose key left are hidden and deleted. Rows sit
// at the start of the layout, before anything added after them (a stretch).
template <typename Row, typename Item, typename KeyOf, typename Create, typename Update>
void syncKeyedRows(QBoxLayout* layout, QHash<QString, Row*>& rows, const QList<Item>& items, KeyOf keyOf,
                   Create create, Update update) {
    QSet<QString> keep;
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items.at(i);
        const QString key = keyOf(item);
        keep.insert(key);
        Row* row = rows.value(key);
        if (!row) {
            row = create(item);
            rows.insert(key, row);
        } else {
            update(row, item);
        }
        if (layout->indexOf(row) != i) {
            layout->removeWidget(row);
            layout->insertWidget(i, row);
        }
        row->show();
    }
    for (auto it = rows.begin(); it != rows.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        layout->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = rows.erase(it);
    }
}

} // namespace vantle
