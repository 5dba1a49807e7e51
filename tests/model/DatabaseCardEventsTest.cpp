/*
 * Checks the history of a card: entries stored in card_events, and the activity list that adds
 * made-up entries for the card's creation and its agent sessions. The fixture puts cards in
 * through the manager and sessions through plain SQL, then compares each entry as one line of
 * text. A made-up entry appears only while no stored entry of its kind exists, and the merged list
 * is sorted by time. Foreign keys matter too: an event needs its card, and deleting the card
 * removes its history.
 */
#include "BoardDatabaseFixture.h"
#include "QueryTestHelpers.h"

#include "model/DatabaseManager.h"

#include "db/SqlError.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

using Kind = CardEvent::Kind;
using Actor = CardEvent::Actor;

class CardEvents : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and each one below uses the one
    // before it: the database comes from the manager, and inbox is queried from the database. Do
    // not reorder them.
    DatabaseManager manager{true};
    db::Database& database = manager.dbQueue();
    QString inbox = queryTexts(database, "SELECT id FROM columns ORDER BY position LIMIT 1").value(0);

    void addCard(const QString& id, double createdAt, std::optional<CardSource> source = std::nullopt,
                 std::optional<QString> meetingTitle = std::nullopt) {
        Card card;
        card.id = id;
        card.columnId = inbox;
        card.title = "t";
        card.createdAt = createdAt;
        card.source = source;
        card.sourceMeetingTitle = meetingTitle;
        manager.insertCard(card);
    }

    // The sessionId differs from the row's id, so an activity entry built from the wrong one of
    // the two would be noticed.
    void addSession(const QString& id, const QString& cardId, double createdAt) {
        exec(database, "INSERT INTO agent_sessions (id, cardId, sessionId, createdAt) VALUES (?, ?, ?, ?)",
             {id, cardId, "session-of-" + id, createdAt});
    }

    // "id kind actor detail createdAt" of each entry.
    static QStringList describe(const QList<CardEvent>& events) {
        // A missing detail is shown as "-". The time is formatted as a number without trailing
        // zeros, so 5.0 reads as "5" in the expected lines.
        QStringList lines;
        for (const CardEvent& e : events)
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(e.id, toString(e.kind), toString(e.actor), e.detail.value_or("-"))
                         .arg(e.createdAt);
        return lines;
    }
};

} // namespace

TEST_F(CardEvents, StoredEntriesAreReadOldestFirstAndUnknownTextsLeftOut) {
    addCard("C", 1);
    addCard("OTHER", 1);
    manager.insertCardEvent("C", Kind::moved, Actor::claude, "Done", 30);
    manager.insertCardEvent("C", Kind::fileLinked, Actor::user, std::nullopt, 20);
    manager.insertCardEvent("OTHER", Kind::created, Actor::user, std::nullopt, 1);
    // Plain SQL is needed here because insertCardEvent takes enumerations and cannot write the
    // unknown kind 'starred' or the unknown actor 'robot'.
    exec(database, "INSERT INTO card_events (id, cardId, kind, actor, detail, createdAt) VALUES "
                   "('S', 'C', 'starred', 'user', NULL, 10), ('R', 'C', 'created', 'robot', NULL, 11), "
                   "('K', 'C', 'claude_session', 'claude', NULL, 40)");

    // Times 20, 30 and 40 remain in that order. The rows at 10 and 11 are skipped without an error
    // for their unknown texts, and the entry at 1 belongs to another card.
    const QList<CardEvent> events = manager.fetchEvents("C");
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].kind, Kind::fileLinked);
    EXPECT_EQ(events[0].detail, std::nullopt);
    EXPECT_EQ(events[1].kind, Kind::moved);
    EXPECT_EQ(events[1].actor, Actor::claude);
    EXPECT_EQ(events[1].detail, "Done");
    EXPECT_EQ(events[1].cardId, "C");
    EXPECT_EQ(events[2].kind, Kind::claudeSession);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(events[0].id)
                    .hasMatch())
        << events[0].id.toStdString();
    EXPECT_EQ(queryTexts(database, "SELECT kind || ' ' || actor FROM card_events WHERE createdAt = 20"),
              QStringList{"file_linked user"});
}

// The insert must fail with an error, not be dropped silently, and the count shows that no orphan
// row remains.
TEST_F(CardEvents, EventOfAMissingCardFailsAndStoresNothing) {
    EXPECT_THROW(manager.insertCardEvent("ghost", Kind::created, Actor::user, std::nullopt, 1), db::SqlError);
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM card_events"), 0);
}

TEST_F(CardEvents, MadeUpCreatedEntryTakesItsActorFromTheCard) {
    struct Case {
        const char* name;
        std::optional<CardSource> source;
        std::optional<QString> meetingTitle;
        QString expected;
    };
    // A meeting title or the source granola makes the actor granola, so a slack card with a title
    // still counts as granola. The source claude gives claude; a manual card or one without a
    // source gives user. The meeting title, if there is one, becomes the detail.
    const Case cases[] = {
        {"meeting", CardSource::granola, QString("Weekly sync"), "synth-created-C created granola Weekly sync 5"},
        {"granola without title", CardSource::granola, std::nullopt, "synth-created-C created granola - 5"},
        {"meeting title alone", CardSource::slack, QString("Standup"), "synth-created-C created granola Standup 5"},
        {"claude", CardSource::claude, std::nullopt, "synth-created-C created claude - 5"},
        {"manual", CardSource::manual, std::nullopt, "synth-created-C created user - 5"},
        {"no source", std::nullopt, std::nullopt, "synth-created-C created user - 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round inserts a card with the same id, so the one from the round before has to go
        // first.
        exec(database, "DELETE FROM cards");
        addCard("C", 5, c.source, c.meetingTitle);
        EXPECT_EQ(describe(manager.fetchActivity("C")), QStringList{c.expected});
    }
}

TEST_F(CardEvents, StoredEntriesSuppressMadeUpOnesOfTheirKind) {
    addCard("C", 5, CardSource::granola, QString("Weekly"));
    addSession("SESSION-1", "C", 7);
    addSession("SESSION-2", "C", 3);
    // Made-up entries take the time of their card or session, and the result is sorted by it: 3,
    // 5, 7, although SESSION-1 was added before SESSION-2.
    EXPECT_EQ(describe(manager.fetchActivity("C")),
              (QStringList{"synth-session-SESSION-2 claude_session claude - 3", "synth-created-C created granola Weekly 5",
                           "synth-session-SESSION-1 claude_session claude - 7"}));

    // A stored created entry replaces the made-up one, whatever the source.
    exec(database, "INSERT INTO card_events VALUES ('E1', 'C', 'created', 'user', NULL, 6)");
    EXPECT_EQ(describe(manager.fetchActivity("C")),
              (QStringList{"synth-session-SESSION-2 claude_session claude - 3", "E1 created user - 6",
                           "synth-session-SESSION-1 claude_session claude - 7"}));

    // One stored session entry replaces every made-up session entry.
    exec(database, "INSERT INTO card_events VALUES ('E2', 'C', 'claude_session', 'claude', NULL, 9)");
    EXPECT_EQ(describe(manager.fetchActivity("C")),
              (QStringList{"E1 created user - 6", "E2 claude_session claude - 9"}));
}

TEST_F(CardEvents, EqualTimesKeepTheOrderOfGathering) {
    addCard("C", 5);
    addSession("S", "C", 5);
    exec(database, "INSERT INTO card_events VALUES ('E1', 'C', 'moved', 'user', NULL, 5), "
                   "('E2', 'C', 'completed', 'user', NULL, 5)");
    const QStringList ids = fieldTexts(manager.fetchActivity("C"), &CardEvent::id);
    ASSERT_EQ(ids.size(), 4);
    // Stored entries first (in their stored order), then created, then sessions.
    EXPECT_EQ(ids.mid(2), (QStringList{"synth-created-C", "synth-session-S"}));
    // The first two ids are compared as a set, so this test leaves the order between two stored
    // entries of equal time open.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.begin() + 2), (QSet<QString>{"E1", "E2"}));
}

TEST_F(CardEvents, DeletedCardHasNoHistory) {
    addCard("C", 5);
    addSession("S", "C", 6);
    manager.insertCardEvent("C", Kind::moved, Actor::user, std::nullopt, 7);
    // The three entries are the stored move, the made-up creation and the made-up session.
    ASSERT_EQ(manager.fetchActivity("C").size(), 3);
    manager.deleteCard("C");
    // Without its card, not even the made-up creation entry may appear.
    EXPECT_TRUE(manager.fetchActivity("C").isEmpty());
    EXPECT_TRUE(manager.fetchAgentSessionRows("C").isEmpty());
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM card_events"), 0);
}
