#pragma once

#include "model/Card.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace vantle {

// The structured forms of cards that the board tools return beside their text.
// An absent optional field is left out, never written as null.

// {"name", "color"} per tag, in the given order.
QJsonArray tagDictionaries(const QList<Tag>& tags);
// id, title, columnId, isDone, tags; priority and dueDate when set.
QJsonObject taskSummary(const Card& card);
// id, title, columnId, position, isDone, tags, then every optional field the
// card has a value for.
QJsonObject fullCardDictionary(const Card& card);

} // namespace vantle
