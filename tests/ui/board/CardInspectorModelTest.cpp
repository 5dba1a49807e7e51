// The inspector's editing model on a real store with a manual clock: when a
// save happens, which fields it writes, what the keys and the delete
// question do.
#include "CardInspectorFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {

TEST_F(Inspector, TypingSavesOnceHalfASecondAfterTheLastKey) {
    auto inspector = open("A");
    inspector->setTitle("Write the brief a");
    clock.advance(300);
    inspector->setTitle("Write the brief ab");
    clock.advance(499);
    EXPECT_EQ(writes->count(), 0);
    EXPECT_EQ(storedCard("A").title, "Write the brief");
    clock.advance(1);
    EXPECT_EQ(writes->count(), 1);
    EXPECT_EQ(storedCard("A").title, "Write the brief ab");
    clock.advance(5000);
    EXPECT_EQ(writes->count(), 1);

    // A pick saves at once and takes the typed text along.
    inspector->setDescription("Second draft");
    inspector->pickDueDate(QStringLiteral("2026-03-05"));
    EXPECT_FALSE(inspector->hasPendingSave());
    EXPECT_EQ(storedCard("A").description, "Second draft");
    EXPECT_EQ(storedCard("A").dueDate, "2026-03-05");
    clock.advance(1000);
    EXPECT_EQ(writes->count(), 2);
}

// Typed steadily, a key every 200 ms: the debounce never runs out, yet the
// words reach the store every 3 s, each time as far as they were typed.
TEST_F(Inspector, SteadyTypingIsStoredAtLeastEveryThreeSeconds) {
    for (const bool description : {false, true}) {
        SCOPED_TRACE(description ? "description" : "title");
        auto inspector = open("A");
        const int before = int(writes->count());
        QString typed = QStringLiteral("Words");
        const auto stored = [&] {
            const Card card = storedCard("A");
            return description ? card.description.value_or(QString()) : card.title;
        };
        QStringList seen;
        for (int key = 0; key < 40; ++key) { // 8 s of typing
            typed += QChar(u'a' + key % 26);
            if (description)
                inspector->setDescription(typed);
            else
                inspector->setTitle(typed);
            clock.advance(200);
            if (stored() != seen.value(seen.size() - 1))
                seen << stored();
        }
        // Stored at 3 s and 6 s of typing, with what had been typed by then.
        EXPECT_EQ(int(writes->count()) - before, 2);
        ASSERT_EQ(seen.size(), 3) << seen.join(" | ").toStdString();
        EXPECT_EQ(seen.at(1), typed.left(5 + 15));
        EXPECT_EQ(seen.at(2), typed.left(5 + 30));
        // The pause after it stores the rest.
        clock.advance(CardInspectorModel::kSaveDelayMs);
        EXPECT_EQ(stored(), typed);
        EXPECT_FALSE(inspector->hasPendingSave());
    }
}

// The board shows a save's text again only after more keys were typed (its
// reload comes late): the newer keys stay, nothing is offered, and the next
// save takes them along. Also for a title saved trimmed, whose stored text
// is not the one typed.
TEST_F(Inspector, ASavesReadBackAfterNewerKeysLeavesThem) {
    using Field = CardInspectorModel::TextField;
    for (const QString& saved : {QStringLiteral("Write the brief a"), QStringLiteral("Write the brief ")}) {
        SCOPED_TRACE(saved.toStdString());
        auto inspector = open("A");
        QSignalSpy copies(inspector.get(), &CardInspectorModel::copiesChanged);
        inspector->setTitle(saved);
        clock.advance(CardInspectorModel::kSaveDelayMs);
        const Card readBack = *shownCard("A");
        inspector->setTitle(saved + "b");
        inspector->setCard(readBack);
        EXPECT_EQ(inspector->title(), saved + "b");
        EXPECT_FALSE(inspector->outsideChange(Field::title));
        EXPECT_EQ(copies.count(), 0);
        clock.advance(CardInspectorModel::kSaveDelayMs);
        EXPECT_EQ(storedCard("A").title, (saved + "b").trimmed());
        changeElsewhere("A", [](Card& card) { card.title = QStringLiteral("Write the brief"); });
        inspector->setCard(*shownCard("A"));
    }
}

TEST_F(Inspector, ChoosingAnotherCardWritesThePendingEditAtOnce) {
    auto inspector = open("A");
    inspector->setTitle("Renamed");
    store->selectCard(QStringLiteral("B"));
    EXPECT_EQ(storedCard("A").title, "Renamed");
    EXPECT_FALSE(inspector->hasPendingSave());

    // The same inspector handed another card writes the old one's edit first.
    auto reused = open("A");
    reused->setDescription("Typed for A");
    reused->setCard(*shownCard("B"));
    EXPECT_EQ(storedCard("A").description, "Typed for A");
    EXPECT_EQ(reused->title(), storedCard("B").title);
    clock.advance(1000);
    EXPECT_NE(storedCard("B").description, "Typed for A");
}

TEST_F(Inspector, ClosingWritesOnlyWhatWasEditedHere) {
    // No edit: closing writes nothing, and an agent's change stays.
    {
        auto untouched = open("A");
        changeElsewhere("A", [](Card& card) { card.title = QStringLiteral("Agent title"); });
    }
    EXPECT_EQ(writes->count(), 0);
    EXPECT_EQ(storedCard("A").title, "Agent title");

    auto inspector = open("A");
    inspector->setTitle("My title");
    changeElsewhere("A", [](Card& card) {
        card.description = QStringLiteral("Imported from the meeting");
        card.dueDate = QStringLiteral("2026-04-01");
    });
    // The untouched copy follows the board; the edited one is kept.
    inspector->setCard(*shownCard("A"));
    EXPECT_EQ(inspector->description(), "Imported from the meeting");
    EXPECT_EQ(inspector->title(), "My title");
    inspector.reset(); // closing
    const Card stored = storedCard("A");
    EXPECT_EQ(stored.title, "My title");
    EXPECT_EQ(stored.description, "Imported from the meeting");
    EXPECT_EQ(stored.dueDate, "2026-04-01");
}

TEST_F(Inspector, TitleAndDescriptionAsStored) {
    const struct {
        const char* title;
        const char* storedTitle;
    } titles[] = {
        {"  Ship it \t", "Ship it"},
        {"Ship it\n", "Ship it\n"}, // line breaks are not trimmed
        {" \t ", "Write the brief"},
        {"", "Write the brief"},
    };
    for (const auto& c : titles) {
        auto inspector = open("A");
        inspector->setTitle(c.title);
        inspector->submitTitle();
        EXPECT_EQ(storedCard("A").title, c.storedTitle) << c.title;
        EXPECT_EQ(inspector->title(), c.title); // the field keeps what was typed
        // ...also when the board changes afterwards (another card here).
        changeElsewhere("B", [](Card& card) { card.title = QStringLiteral("Other"); });
        inspector->setCard(*shownCard("A"));
        EXPECT_EQ(inspector->title(), c.title) << "after a reload";
        inspector.reset();
        changeElsewhere("A", [](Card& card) { card.title = QStringLiteral("Write the brief"); });
    }

    auto inspector = open("A");
    inspector->setDescription("   ");
    inspector->descriptionFocusLost();
    EXPECT_EQ(storedCard("A").description, "   ");
    inspector->setDescription("");
    inspector->descriptionFocusLost();
    EXPECT_FALSE(storedCard("A").description);
}

TEST_F(Inspector, KeysBlurFirstAndMoveBetweenCardsOnlyWithoutTextFocus) {
    store->selectCard(QStringLiteral("B"));
    auto inspector = open("B");
    QSignalSpy blurs(inspector.get(), &CardInspectorModel::blurRequested);

    EXPECT_EQ(inspector->handleKey(Qt::Key_Escape, true), CardInspectorModel::KeyResult::handled);
    EXPECT_EQ(blurs.count(), 1);
    EXPECT_EQ(closes, 0);
    for (const int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
        EXPECT_EQ(inspector->handleKey(key, true), CardInspectorModel::KeyResult::ignored);
        EXPECT_EQ(store->selectedCardId(), "B");
    }

    const struct {
        int key;
        const char* selected;
    } moves[] = {{Qt::Key_Down, "C"}, {Qt::Key_Down, "C"}, {Qt::Key_Up, "B"}, {Qt::Key_Up, "A"},
                 {Qt::Key_Up, "A"},   {Qt::Key_Left, "A"}, {Qt::Key_Right, "X"}};
    for (const auto& move : moves) {
        EXPECT_EQ(inspector->handleKey(move.key, false), CardInspectorModel::KeyResult::handled);
        EXPECT_EQ(store->selectedCardId(), move.selected);
    }
    inspector->handleKey(Qt::Key_Escape, false);
    EXPECT_EQ(closes, 1);
}

TEST_F(Inspector, DeleteAsksFirstAndConfirmingDeletesAndCloses) {
    auto inspector = open("B");
    inspector->requestDelete();
    ASSERT_TRUE(store->confirmRequest());
    EXPECT_EQ(store->confirmRequest()->title, "Delete this card?");
    EXPECT_FALSE(store->confirmRequest()->message);
    EXPECT_EQ(store->confirmRequest()->confirmLabel, "Delete");
    EXPECT_TRUE(store->confirmRequest()->isDestructive);
    EXPECT_TRUE(shownCard("B")); // nothing happens before the answer

    inspector->setFieldFocused(CardInspectorModel::TextField::title, true);
    inspector->setTitle("Typed before deleting");
    const ConfirmRequest request = *store->confirmRequest();
    store->setConfirmRequest(std::nullopt);
    request.action();
    EXPECT_FALSE(shownCard("B"));
    EXPECT_FALSE(db().fetchCard("B"));
    EXPECT_EQ(closes, 1);
    QCoreApplication::processEvents();
    inspector.reset(); // the closing save finds no card and writes nothing
    EXPECT_FALSE(db().fetchCard("B"));
    // Deleted by the user: the words went with the card, on purpose.
    EXPECT_FALSE(QDir(AppPaths::documentsDir() + "/vantle/notes").exists());
}

// Words typed into a card that an agent deletes are kept in a note beside
// the other notes, and the toast says where; the row's own words, no longer
// being typed, go with the card as the agent meant.
TEST_F(Inspector, TitleFocusRequestForThisCardIsTakenOnce) {
    auto inspector = open("A");
    QSignalSpy focus(inspector.get(), &CardInspectorModel::titleFocusRequested);
    store->setPendingTitleFocusCardId(QStringLiteral("B"));
    EXPECT_EQ(focus.count(), 0);
    EXPECT_EQ(store->pendingTitleFocusCardId(), "B");
    store->setPendingTitleFocusCardId(QStringLiteral("A"));
    EXPECT_EQ(focus.count(), 1);
    EXPECT_FALSE(store->pendingTitleFocusCardId());
}

TEST_F(Inspector, ActivityIsShownUnlessOnlyABareCreation) {
    CardEvent created;
    created.kind = CardEvent::Kind::created;
    CardEvent fromMeeting = created;
    fromMeeting.actor = CardEvent::Actor::granola;
    fromMeeting.detail = QStringLiteral("Weekly sync");
    CardEvent moved;
    moved.kind = CardEvent::Kind::moved;
    EXPECT_FALSE(CardInspectorModel::showsActivity({}));
    EXPECT_FALSE(CardInspectorModel::showsActivity({created}));
    EXPECT_TRUE(CardInspectorModel::showsActivity({fromMeeting}));
    EXPECT_TRUE(CardInspectorModel::showsActivity({created, moved}));
}

} // namespace
