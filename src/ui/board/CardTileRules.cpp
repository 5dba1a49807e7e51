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

} // namespace CardTileRules

bool CardTileState::observe(const Card& card, bool onScreen, bool reduceMotion) {
    const bool becameDone = card.isDone && !m_lastDone;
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
        m_hasShimmered = true;
        return false;
    }
    m_shineStarted = true;
    return true;
}

} // namespace vantle
