/*
 * Decides what a card tile shows and where the arrow keys lead, from the card and column data
 * alone. The functions in CardTileRules keep no state and return fresh values. CardTileState does
 * remember: observe() spots the moment a card turns done, and cameOnScreen() followed by
 * endShine() lets the shine run a single time.
 */
#include "CardTileRules.h"

#include "platform/Text.h"

#include <algorithm>

namespace vantle {

namespace CardTileRules {

CardTileLook look(const Card& card, bool inInbox) {
    if (card.isNudge)
        return CardTileLook::nudge;
    if (inInbox)
        return CardTileLook::inboxSuggestion;
    return CardTileLook::normal;
}

ChipRow chips(const Card& card) {
    QList<LeftChip> all;
    if (card.cardType == CardType::decision)
        all << LeftChip{LeftChip::Kind::decision, {}};
    for (const Tag& tag : card.tags)
        all << LeftChip{LeftChip::Kind::tag, tag};
    ChipRow row;
    // Three chips still fit in full. A decision with three tags makes four, so the decision and
    // the first tag show and the overflow counts 2; an overflow of 1 cannot occur.
    if (all.size() > kMaxChipsShownInFull) {
        row.visible = all.first(kChipsBeforeOverflow);
        row.overflow = int(all.size()) - kChipsBeforeOverflow;
    } else {
        row.visible = all;
    }
    return row;
}

int linkedMarkdownCount(const QList<FileEntry>& linked) {
    return int(std::count_if(linked.begin(), linked.end(), [](const FileEntry& file) {
        return file.relativePath.endsWith(QStringLiteral(".md"), Qt::CaseSensitive);
    }));
}

bool showsMetaRow(const Card& card, int markdownCount) {
    if (card.isDone)
        return false;
    return !card.tags.isEmpty() || card.cardType == CardType::decision || markdownCount > 0;
}

QString suggestionSourceLabel(const Card& card) {
    const QString topic = text::trimmed(card.topicKey.value_or(QString()));
    return topic.isEmpty() ? QStringLiteral("Granola") : topic;
}

QList<Column> moveTargets(const QList<Column>& columns, const QString& ownColumnId) {
    QList<Column> targets;
    for (const Column& column : columns) {
        if (column.type != ColumnType::identified && column.id != ownColumnId)
            targets << column;
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Column& a, const Column& b) { return a.position < b.position; });
    return targets;
}

QString accessibilityHint(const Card& card) {
    return card.isDone ? QStringLiteral("Done") : QStringLiteral("Tap to open inspector");
}

std::optional<QString> neighbour(const QList<Column>& columns, const QHash<QString, QList<Card>>& cardsByColumn,
                                 const QString& cardId, Step step) {
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // A column without an entry yields an empty list, so it is passed over like one without
        // cards.
        const QList<Card> cards = cardsByColumn.value(columns[c].id);
        const auto found =
            std::find_if(cards.cbegin(), cards.cend(), [&](const Card& card) { return card.id == cardId; });
        if (found == cards.cend())
            continue;
        const qsizetype index = found - cards.cbegin();
        switch (step) {
        case Step::up:
            return index > 0 ? std::optional(cards[index - 1].id) : std::nullopt;
        case Step::down:
            return index + 1 < cards.size() ? std::optional(cards[index + 1].id) : std::nullopt;
        case Step::left:
        case Step::right:
            for (qsizetype n = c + (step == Step::right ? 1 : -1); n >= 0 && n < columns.size();
                 n += step == Step::right ? 1 : -1) {
                const QList<Card> others = cardsByColumn.value(columns[n].id);
                // The place is kept where possible: from index 4 into a column of two cards, the
                // move lands on index 1.
                if (!others.isEmpty())
                    return others[std::min(index, others.size() - 1)].id;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace CardTileRules

bool CardTileState::observe(const Card& card, bool onScreen, bool reduceMotion) {
    const bool becameDone = card.isDone && !m_lastDone;
    // Remembered even when no spray fires, so a card that turned done out of sight does not
    // celebrate when it is next shown.
    m_lastDone = card.isDone;
    if (becameDone && onScreen && !reduceMotion) {
        ++m_doneCelebrationTick;
        return true;
    }
    return false;
}

bool CardTileState::cameOnScreen(bool reduceMotion) {
    if (m_hasShimmered || m_shineStarted)
        return false;
    if (reduceMotion) {
        // Marking the shine as over here also keeps it from playing later, should motion be
        // allowed again.
        m_hasShimmered = true;
        return false;
    }
    // Stays set for good, so scrolling away and back does not start a second shine.
    m_shineStarted = true;
    return true;
}

} // namespace vantle
