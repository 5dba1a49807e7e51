/*
 * Recognises a suggestion that is already on the board and folds it into the existing card.
 * repeatsSuggestion() goes from the strongest evidence to the weakest: card id, then title
 * together with source id, then title together with meeting title. mergeIncoming() does no
 * matching itself, so the caller must have paired the cards.
 */
#include "MeetingCardMatch.h"

#include "platform/Text.h"

namespace vantle {

QString normalizedMatchText(const std::optional<QString>& text) {
    if (!text)
        return {};
    // Any Unicode white space or line break separates words: a title typed
    // with a no-break space still matches its twin.
    return text::splitOnWhitespace(text->toLower()).join(QLatin1Char(' '));
}

bool repeatsSuggestion(const Card& candidate, const Card& incoming) {
    if (candidate.id == incoming.id)
        return true;
    if (normalizedMatchText(candidate.title) != normalizedMatchText(incoming.title))
        return false;
    // Two source ids settle the matter alone: the same title with the ids "a" and "b" is no match,
    // even when the meeting titles agree. If either id is missing or empty, the meeting titles
    // decide.
    const bool bothHaveSourceIds = candidate.sourceId && !candidate.sourceId->isEmpty() &&
                                   incoming.sourceId && !incoming.sourceId->isEmpty();
    if (bothHaveSourceIds)
        return *candidate.sourceId == *incoming.sourceId;
    const QString incomingMeeting = normalizedMatchText(incoming.sourceMeetingTitle);
    const QString candidateMeeting = normalizedMatchText(candidate.sourceMeetingTitle);
    // Without the emptiness tests, two cards that name no meeting would match on their title
    // alone.
    return !incomingMeeting.isEmpty() && !candidateMeeting.isEmpty() && incomingMeeting == candidateMeeting;
}

void mergeIncoming(const Card& incoming, Card& existing) {
    // A field the suggestion lacks leaves the card's own value in place; title and confidence are
    // assigned without this test.
    const auto takePresent = [](auto& field, const auto& value) {
        if (value)
            field = value;
    };
    existing.title = incoming.title;
    takePresent(existing.description, incoming.description);
    takePresent(existing.contextSnippet, incoming.contextSnippet);
    takePresent(existing.sourceId, incoming.sourceId);
    takePresent(existing.sourceMeetingTitle, incoming.sourceMeetingTitle);
    takePresent(existing.topicKey, incoming.topicKey);
    takePresent(existing.source, incoming.source);
    takePresent(existing.cardType, incoming.cardType);
    existing.confidence = incoming.confidence;
    existing.isNew = false;
}

} // namespace vantle
