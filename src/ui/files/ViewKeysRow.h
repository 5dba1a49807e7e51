#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class QAbstractItemView;

namespace vantle {

// The row of an item view that the keys are on. The view's current row is
// what a screen reader hears as focused, so it exists only while the view
// has the keys: when they leave, the row is set aside here, and it comes
// back with them; a row made current meanwhile (a reload, a rename field
// taking the keys) is set aside too.
class ViewKeysRow : public QObject {
public:
    // After the view's model is set.
    explicit ViewKeysRow(QAbstractItemView* view);

    // The row the keys are on, or the one they come back to.
    QModelIndex index() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view() const;
    void setAside();

    QObject* m_object;
    QPersistentModelIndex m_aside;
    bool m_hasKeys;
};

} // namespace vantle
