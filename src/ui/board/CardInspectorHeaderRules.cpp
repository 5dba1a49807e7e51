/*
 * Derives the header's texts, counts and button looks purely from its arguments, keeping no state,
 * so each result holds only for the card, chip count or readiness passed in and must be asked for
 * again after a change.
 */
#include "CardInspectorHeaderRules.h"

#include <algorithm>

#include "platform/Text.h"

#include <QStringList>

namespace vantle {

std::optional<QString> CardInspectorHeaderRules::meetingTitle(const Card& card) {
    // The order is the precedence: a title of only blanks counts as missing and falls through to
    // topicKey.
    for (const auto& candidate : {card.sourceMeetingTitle, card.topicKey}) {
        if (!candidate)
            continue;
        const QString title = text::trimmedSpacesAndTabs(*candidate);
        if (!title.isEmpty())
            return title;
    }
    return std::nullopt;
}

std::optional<QString> CardInspectorHeaderRules::sourceLine(const Card& card) {
    if (card.source != CardSource::granola)
        return std::nullopt;
    // Without a usable name the separator goes too, leaving no dangling dot.
    if (const auto title = meetingTitle(card))
        return QStringLiteral("From Granola · ") + *title;
    return QStringLiteral("From Granola");
}

int CardInspectorHeaderRules::hiddenTagCount(const QList<Tag>& tags, int shownChips) {
    // Five tags with 1 chip shown hide 4; a count of 9 is cut to 2, hiding 3.
    const int shown = std::clamp(shownChips, 0, kVisibleTags);
    return tags.size() > shown ? int(tags.size()) - shown : 0;
}

QString CardInspectorHeaderRules::allTagsTooltip(const QList<Tag>& tags) {
    QStringList names;
    for (const Tag& tag : tags)
        names << tag.name;
    return names.join(QStringLiteral(", "));
}

bool CardInspectorHeaderRules::claudeCodeReady(const std::function<std::optional<QString>(const QString&)>& find) {
    if (!find(QStringLiteral("claude")))
        return false;
    // Either adapter will do, but neither counts without the tool itself.
    return find(QStringLiteral("claude-agent-acp")) || find(QStringLiteral("claude-code-acp"));
}

CardInspectorHeaderRules::RunButton CardInspectorHeaderRules::runButton(bool ready, bool running) {
    RunButton button;
    button.symbol = running ? QStringLiteral("waveform") : QStringLiteral("play.fill");
    // Running outranks readiness here, while the hint and tooltip below follow readiness alone.
    button.tone = running ? RunButton::Tone::accent : ready ? RunButton::Tone::secondary : RunButton::Tone::tertiary;
    button.hint = ready ? QStringLiteral("Starts a Claude Code session on this card.")
                        : QStringLiteral("Opens Claude Code setup.");
    button.tooltip = ready ? QStringLiteral("Run this card with Claude Code")
                           : QStringLiteral("Set up Claude Code to run this card");
    return button;
}

} // namespace vantle
