/*
 * Picks the decision cards out of the board, sorts a copy newest first so the board's own list is
 * untouched, and chooses the text shown under a title.
 */
#include "DecisionsList.h"

#include <algorithm>

namespace vantle {

QList<Card> DecisionsList::decisions(const QList<Card>& boardCards) {
    QList<Card> list;
    for (const Card& card : boardCards) {
        if (card.cardType == CardType::decision)
            list << card;
    }
    std::stable_sort(list.begin(), list.end(), [](const Card& a, const Card& b) { return a.createdAt > b.createdAt; });
    return list;
}

std::optional<QString> DecisionsList::summary(const Card& card) {
    if (card.contextSnippet)
        return card.contextSnippet;
    return card.description;
}

} // namespace vantle
