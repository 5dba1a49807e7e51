// Card events and the card history of DatabaseManager.

#include "DatabaseManager.h"

#include "CardRecord.h"
#include "RecordRow.h"

#include "platform/Uuid.h"

#include <algorithm>

namespace vantle {

using namespace Qt::StringLiterals;

namespace {

// Oldest first. fetchActivity calls this inside its own read, so it takes the connection instead
// of opening a read.
QList<CardEvent> eventsIn(db::Connection& conn, const QString& cardId) {
    QList<CardEvent> events;
    for (const db::Row& row :
         conn.query(QStringLiteral("SELECT * FROM card_events WHERE cardId = ? ORDER BY createdAt ASC"), {cardId})) {
        const RowReader in(row, "card_events");
        const auto kind = fromString<CardEvent::Kind>(in.text("kind"_L1));
        const auto actor = fromString<CardEvent::Actor>(in.text("actor"_L1));
        // A row whose kind or actor text isn't known is skipped, so one such row can't make the
        // whole history fail. hasKind then doesn't see it either.
        if (!kind || !actor)
            continue;
        events.append(CardEvent{in.text("id"_L1), in.text("cardId"_L1), *kind, *actor, in.optionalText("detail"_L1),
                                in.real("createdAt"_L1)});
    }
    return events;
}

// The query sets no order: fetchActivity sorts the merged list itself, and other callers must not
// rely on the order.
QList<DatabaseManager::AgentSessionRow> agentSessionRowsIn(db::Connection& conn, const QString& cardId) {
    QList<DatabaseManager::AgentSessionRow> sessions;
    for (const db::Row& row :
         conn.query(QStringLiteral("SELECT id, createdAt FROM agent_sessions WHERE cardId = ?"), {cardId})) {
        const RowReader in(row, "agent_sessions");
        sessions.append({in.text("id"_L1), in.real("createdAt"_L1)});
    }
    return sessions;
}

bool hasKind(const QList<CardEvent>& events, CardEvent::Kind kind) {
    return std::any_of(events.cbegin(), events.cend(), [kind](const CardEvent& e) { return e.kind == kind; });
}

// The "created" entry a card shows when none was stored.
CardEvent madeUpCreatedEvent(const Card& card) {
    CardEvent event;
    // Built from the card's id, so the entry keeps the same id on each fetch although it is never
    // stored.
    event.id = QStringLiteral("synth-created-") + card.id;
    event.cardId = card.id;
    event.kind = CardEvent::Kind::created;
    event.createdAt = card.createdAt;
    // A meeting title is enough to credit granola, so this test comes first: a card with source
    // claude and a meeting title still gets the granola actor. The detail stays empty when there
    // is no title.
    if (card.source == CardSource::granola || card.sourceMeetingTitle) {
        event.actor = CardEvent::Actor::granola;
        event.detail = card.sourceMeetingTitle;
    } else if (card.source == CardSource::claude) {
        event.actor = CardEvent::Actor::claude;
    } else {
        event.actor = CardEvent::Actor::user;
    }
    return event;
}

} // namespace

// The caller supplies createdAt, so an event can be recorded with an earlier time and will sort
// there. Only the id is made here.
void DatabaseManager::insertCardEvent(const QString& cardId, CardEvent::Kind kind, CardEvent::Actor actor,
                                      const std::optional<QString>& detail, double createdAt) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("INSERT INTO card_events (id, cardId, kind, actor, detail, createdAt)\n"
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {newUuidString(), cardId, toString(kind), toString(actor), detail, createdAt});
    });
}

QList<CardEvent> DatabaseManager::fetchEvents(const QString& cardId) const {
    return m_db->read([&](db::Connection& conn) { return eventsIn(conn, cardId); });
}

QList<DatabaseManager::AgentSessionRow> DatabaseManager::fetchAgentSessionRows(const QString& cardId) const {
    return m_db->read([&](db::Connection& conn) { return agentSessionRowsIn(conn, cardId); });
}

QList<CardEvent> DatabaseManager::fetchActivity(const QString& cardId) const {
    // One read, so the three sources agree with each other.
    return m_db->read([&](db::Connection& conn) {
        QList<CardEvent> events = eventsIn(conn, cardId);
        // Only a missing "created" event is filled in. If the card itself doesn't exist, nothing
        // is made up for it.
        if (!hasKind(events, CardEvent::Kind::created)) {
            const auto row = conn.queryOne(QStringLiteral("SELECT * FROM cards WHERE id = ?"), {cardId});
            if (row)
                events.append(madeUpCreatedEvent(CardRecord::fromRow(*row).toCard({})));
        }
        // All or nothing: a single stored session event suppresses the entries for every session
        // row, so one stored event and three rows show one session, not four.
        if (!hasKind(events, CardEvent::Kind::claudeSession)) {
            for (const AgentSessionRow& session : agentSessionRowsIn(conn, cardId)) {
                CardEvent event;
                event.id = QStringLiteral("synth-session-") + session.id;
                event.cardId = cardId;
                event.kind = CardEvent::Kind::claudeSession;
                event.actor = CardEvent::Actor::claude;
                event.createdAt = session.createdAt;
                events.append(event);
            }
        }
        // Made-up entries were appended at the end and must be sorted into place. The stable sort
        // keeps stored events ahead of made-up ones with the same time.
        std::stable_sort(events.begin(), events.end(),
                         [](const CardEvent& a, const CardEvent& b) { return a.createdAt < b.createdAt; });
        return events;
    });
}

} // namespace vantle
