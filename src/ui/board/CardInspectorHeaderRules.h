#pragma once

#include "model/Card.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantle {

// The texts and states of the card inspector's header.
class CardInspectorHeaderRules {
public:
    // The chips the tag row shows before "+N".
    static constexpr int kVisibleTags = 2;
    static constexpr int kTagNameLength = 16;

    // The meeting line of a card from Granola; none for other cards.
    static std::optional<QString> sourceLine(const Card& card);
    // The meeting's name: the first of sourceMeetingTitle and topicKey that
    // is not blank, trimmed of blanks and tabs.
    static std::optional<QString> meetingTitle(const Card& card);

    // The tag row: how many tags hide behind "+N" (0: "Add tag" shows) when
    // the row shows `shownChips` chips (at most kVisibleTags), and the
    // tooltip naming them all.
    static int hiddenTagCount(const QList<Tag>& tags, int shownChips = kVisibleTags);
    static QString allTagsTooltip(const QList<Tag>& tags);

    // Whether the Claude Code tool and one of its adapters are found, with
    // `find` looking a command up (HarnessDetector::find).
    static bool claudeCodeReady(const std::function<std::optional<QString>(const QString&)>& find);

    struct RunButton {
        QString symbol;
        enum class Tone { accent, secondary, tertiary } tone;
        QString hint;
        QString tooltip;
    };
    static RunButton runButton(bool ready, bool running);
};

} // namespace vantle
