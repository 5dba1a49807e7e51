#pragma once

#include "CardView.h"

#include <QAccessibleWidget>

namespace vantle {

class CardView;

// What screen readers see of a tile: its title and hint, a press action
// that opens the inspector, and the marks the tile only draws ("From
// Granola", "Decision") as text elements of their own.
class CardTileAccessible : public QAccessibleWidget {
public:
    explicit CardTileAccessible(CardView* tile);
    ~CardTileAccessible() override;

    // Makes tiles use this interface; safe to call many times.
    static void install();
    // Tells readers which drawn controls of `tile` changed with its card.
    static void announceChanges(CardView* tile, const QList<CardView::Mark>& before,
                                const QList<CardView::Mark>& now);

    // A tile out of sight (one kept for another card) takes no focus.
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CardView* tile() const;
    // One interface per mark shown now, made on first use.
    QAccessibleInterface* markAt(int index) const;

    mutable QList<QAccessible::Id> m_marks;
};

} // namespace vantle
