#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

class BoardStore;

// A column's drop state and its drop rules: the highlight while a card is
// dragged over the column, the card the insertion marker sits above, and
// where a dropped card lands. Accepted drops go to the store's move.
class ColumnDropModel {
public:
    ColumnDropModel(BoardStore& store, QString columnId);

    bool isCardDropTargeted() const { return m_isCardDropTargeted; }
    const std::optional<QString>& dropTargetCardId() const { return m_dropTargetCardId; }
    bool acceptsDrops() const;

    // A drag entered (true) or left (false) the column.
    void columnTargeted(bool entered);
    // A drag entered this card of the column; leaving a card does nothing.
    void cardTargeted(const QString& cardId);

    // The drop of `texts` (the dragged ids, first one used) on a card or on
    // the column's free area. True when accepted and handed to the store.
    // A refused drop changes no state; the view calls dragEnded() after any
    // drop, since the drag is over either way.
    bool dropOnCard(const QStringList& texts, const QString& targetCardId);
    bool dropOnColumn(const QStringList& texts);
    void dragEnded();

private:
    // The first text when it names a card of the board.
    std::optional<QString> draggedCard(const QStringList& texts) const;
    void clear();

    BoardStore& m_store;
    QString m_columnId;
    bool m_isCardDropTargeted = false;
    std::optional<QString> m_dropTargetCardId;
};

} // namespace vantle
