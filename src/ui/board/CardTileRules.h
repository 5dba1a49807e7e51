#pragma once

#include "model/Card.h"
#include "model/Column.h"
#include "model/FileEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// Which of its three looks a card tile takes.
enum class CardTileLook { nudge, inboxSuggestion, normal };

// One chip on the left of a normal tile's meta row.
struct LeftChip {
    enum class Kind { tag, decision };
    Kind kind = Kind::tag;
    Tag tag; // only for Kind::tag
    friend bool operator==(const LeftChip&, const LeftChip&) = default;
};

// The chips a tile shows and how many more the overflow chip counts.
struct ChipRow {
    QList<LeftChip> visible;
    int overflow = 0; // 0: no overflow chip
};

// The rules of a card tile, without widgets.
namespace CardTileRules {

constexpr int kMaxChipsShownInFull = 3;
constexpr int kChipsBeforeOverflow = 2;
constexpr int kTagNameLimit = 16;

// The nudge look wins, then the Inbox, then the normal look.
CardTileLook look(const Card& card, bool inInbox);
// A decision chip first, then the tags in the card's order; four or more
// show as the first two and an overflow count of the rest.
ChipRow chips(const Card& card);
// Linked files whose path ends in ".md", case-sensitively.
int linkedMarkdownCount(const QList<FileEntry>& linked);
// The meta row shows for an open card with chips or a markdown count.
bool showsMetaRow(const Card& card, int markdownCount);
// The source line of an Inbox suggestion: the trimmed topic, else "Granola".
QString suggestionSourceLabel(const Card& card);
// "Move to" targets: every column but the Inbox and the card's own, by
// position (equal positions keep their order).
QList<Column> moveTargets(const QList<Column>& columns, const QString& ownColumnId);
// The accessibility hint of a normal tile.
QString accessibilityHint(const Card& card);
// The card an arrow key moves to from `cardId`: up and down within its
// column, left and right to the same place (or the last card) of the
// nearest column that has cards. None at an edge.
enum class Step { up, down, left, right };
std::optional<QString> neighbour(const QList<Column>& columns, const QHash<QString, QList<Card>>& cardsByColumn,
                                 const QString& cardId, Step step);

} // namespace CardTileRules

// What a tile remembers while its card stays on the board: the one-time
// shine of an Inbox suggestion and the done celebration. Kept by card id,
// apart from the widget, so a tile widget can be reused for another card
// without one card's state leaking to the other.
class CardTileState {
public:
    static constexpr int kShineEndMs = 1400;

    explicit CardTileState(bool isDone = false) : m_lastDone(isDone) {}

    bool hasShimmered() const { return m_hasShimmered; }
    int doneCelebrationTick() const { return m_doneCelebrationTick; }

    // The card as now published. Returns true when it turned done while its
    // tile is shown and motion is allowed: the spray fires.
    bool observe(const Card& card, bool onScreen, bool reduceMotion);
    // The tile came on screen. True when the shine should start now (it ends
    // with endShine() 1.4 s later); with reduce motion it is over at once.
    bool cameOnScreen(bool reduceMotion);
    void endShine() { m_hasShimmered = true; }
    // The shine runs from when it started until it ended, while motion is
    // allowed.
    bool shines(bool reduceMotion) const { return m_shineStarted && !m_hasShimmered && !reduceMotion; }

private:
    bool m_lastDone;
    bool m_hasShimmered = false;
    bool m_shineStarted = false;
    int m_doneCelebrationTick = 0;
};

} // namespace vantle
