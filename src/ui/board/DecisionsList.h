#pragma once

#include "model/Card.h"

#include <QList>

#include <optional>

namespace vantle {

// The decisions section's list, derived from the board each time.
class DecisionsList {
public:
    // Every decision card of the board (any column, done or not), newest
    // first; equal times keep the board's order.
    static QList<Card> decisions(const QList<Card>& boardCards);
    // The snippet when the card has one (even empty), else its description.
    static std::optional<QString> summary(const Card& card);
};

} // namespace vantle
