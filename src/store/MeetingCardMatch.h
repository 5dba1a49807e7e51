#pragma once

#include "model/Card.h"

#include <QString>

#include <optional>

namespace vantle {

// How a meeting suggestion is matched against the cards on the board.

// Lower-cased, trimmed, every run of white space one blank; none is "".
QString normalizedMatchText(const std::optional<QString>& text);

// Whether `candidate` is the card the Granola suggestion `incoming` repeats:
// the same id; else the same title and, when both have a source id, the same
// source id, otherwise the same non-empty meeting title.
bool repeatsSuggestion(const Card& candidate, const Card& incoming);

// The meeting merge of a repeated suggestion into its Inbox card: the
// suggestion's title and meeting fields, its confidence (also none), and
// the card no longer new. Place, tags, priority, due date and done stay.
void mergeIncoming(const Card& incoming, Card& existing);

} // namespace vantle
