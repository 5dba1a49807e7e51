/*
 * Holds the decision cards a list view shows and brings them in step with a new list by removing,
 * moving, inserting or updating single rows. setDecisions() matches cards by id, then sameRow()
 * decides whether the view must hear of a change. Reads go through cardAt(), which gives null
 * outside the list; its pointer holds only until the next setDecisions().
 */
#include "DecisionsModel.h"

#include "DecisionsList.h"

#include <QSet>

namespace vantle {

DecisionsModel::DecisionsModel(QObject* parent) : QAbstractListModel(parent) {}

const Card* DecisionsModel::cardAt(int row) const {
    return row >= 0 && row < m_cards.size() ? &m_cards[row] : nullptr;
}

int DecisionsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant DecisionsModel::data(const QModelIndex& index, int role) const {
    const Card* card = cardAt(index.row());
    if (!card)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return card->title;
    case Qt::AccessibleDescriptionRole: {
        QStringList parts;
        if (const auto summary = DecisionsList::summary(*card); summary && !summary->isEmpty())
            parts << *summary;
        if (card->sourceMeetingTitle)
            parts << *card->sourceMeetingTitle;
        return parts.join(QStringLiteral(", "));
    }
    case IdRole:
        return card->id;
    default:
        return {};
    }
}

bool DecisionsModel::sameRow(const Card& a, const Card& b) {
    // What a row shows of its card.
    return a.title == b.title && a.contextSnippet == b.contextSnippet && a.description == b.description &&
           a.sourceMeetingTitle == b.sourceMeetingTitle;
}

int DecisionsModel::rowOf(const QString& id, int from) const {
    for (int row = from; row < m_cards.size(); ++row)
        if (m_cards[row].id == id)
            return row;
    return -1;
}

// Needs distinct ids. With rows A, B, C and a new list C, A: B is removed, C is found at 1 and
// moved to 0, and A is then already in place at 1.
void DecisionsModel::setDecisions(const QList<Card>& decisions) {
    QSet<QString> wanted;
    for (const Card& card : decisions)
        wanted.insert(card.id);
    // Rows whose card is no longer a decision go first, from the bottom.
    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        // Going upward, a removal shifts only rows already checked.
        if (!wanted.contains(m_cards[row].id)) {
            beginRemoveRows({}, row, row);
            m_cards.removeAt(row);
            endRemoveRows();
        }
    }
    // Then each place in turn: the card already there, one moved up from
    // further down, or a new row.
    for (int row = 0; row < decisions.size(); ++row) {
        const Card& card = decisions[row];
        if (row < m_cards.size() && m_cards[row].id == card.id) {
            if (!sameRow(m_cards[row], card)) {
                m_cards[row] = card;
                emit dataChanged(index(row), index(row));
            } else {
                // Nothing visible differs, but the stored card must still follow the new one,
                // since cardAt() hands it out whole.
                m_cards[row] = card;
            }
            continue;
        }
        // Places before this one are settled, so the search starts after it.
        const int found = rowOf(card.id, row + 1);
        if (found >= 0) {
            beginMoveRows({}, found, found, {}, row);
            m_cards.move(found, row);
            endMoveRows();
            if (!sameRow(m_cards[row], card))
                emit dataChanged(index(row), index(row));
            m_cards[row] = card;
            continue;
        }
        beginInsertRows({}, row, row);
        m_cards.insert(row, card);
        endInsertRows();
    }
}

} // namespace vantle
