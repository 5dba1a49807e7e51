// The inspector's editing model against other writers: an outside change
// under a pending or focused edit is offered, never lost or written over,
// and words typed into a card deleted elsewhere are kept in a note.
#include "CardInspectorFixture.h"

#include "ui/agents/ComposerDrafts.h"

using namespace vantle;
using namespace vantle::test;

namespace {

TEST_F(Inspector, AnOutsideChangeUnderAPendingEditIsHeldNotLost) {
    using Field = CardInspectorModel::TextField;
    auto inspector = open("A");
    QSignalSpy outside(inspector.get(), &CardInspectorModel::outsideChangesChanged);
    inspector->setDescription("My notes");
    changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent notes"); });
    inspector->setCard(*shownCard("A"));
    // The user's text stays and the other one is offered.
    EXPECT_EQ(inspector->description(), "My notes");
    EXPECT_EQ(inspector->outsideChange(Field::description), "Agent notes");
    EXPECT_FALSE(inspector->outsideChange(Field::title));
    EXPECT_EQ(outside.count(), 1);
    // No save writes over the other text while it is offered; the offer
    // survives the save's turn and the reload.
    clock.advance(CardInspectorModel::kSaveDelayMs);
    EXPECT_EQ(storedCard("A").description, "Agent notes");
    EXPECT_TRUE(inspector->hasUnsavedEdits());
    inspector->setCard(*shownCard("A"));
    EXPECT_EQ(inspector->outsideChange(Field::description), "Agent notes");
    inspector->settleOutsideChange(Field::description);
    EXPECT_FALSE(inspector->outsideChange(Field::description));
    inspector->setDescription("Agent notes"); // "Show theirs": the view types it in
    clock.advance(CardInspectorModel::kSaveDelayMs);
    EXPECT_FALSE(inspector->hasUnsavedEdits());

    // With nothing waiting, an outside change simply comes in.
    changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent again"); });
    inspector->setCard(*shownCard("A"));
    EXPECT_EQ(inspector->description(), "Agent again");
    EXPECT_FALSE(inspector->outsideChange(Field::description));

    // A change elsewhere to the very text the user typed is no conflict.
    inspector->setTitle("Same words");
    changeElsewhere("A", [](Card& card) { card.title = QStringLiteral("Same words"); });
    inspector->setCard(*shownCard("A"));
    EXPECT_FALSE(inspector->outsideChange(Field::title));
}

TEST_F(Inspector, AFocusedFieldOffersEachNewerOutsideChangeAndKeepMineWritesBack) {
    using Field = CardInspectorModel::TextField;
    // The user is in the description: nothing typed, or typed and saved.
    for (const bool typed : {false, true}) {
        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("First draft"); });
        auto inspector = open("A");
        inspector->setFieldFocused(Field::description, true);
        QString mine = QStringLiteral("First draft");
        if (typed) {
            mine = QStringLiteral("First draft, mine");
            inspector->setDescription(mine);
            clock.advance(CardInspectorModel::kSaveDelayMs);
            ASSERT_EQ(storedCard("A").description, mine);
        }
        for (const char* theirs : {"Agent one", "Agent two", "Agent three"}) {
            changeElsewhere("A", [&](Card& card) { card.description = QString::fromUtf8(theirs); });
            inspector->setCard(*shownCard("A"));
            EXPECT_EQ(inspector->description(), mine) << typed;
            EXPECT_EQ(inspector->outsideChange(Field::description), QString::fromUtf8(theirs)) << typed;
        }
        // The field losing the focus does not let the next change in while
        // the offer is up.
        inspector->setFieldFocused(Field::description, false);
        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent four"); });
        inspector->setCard(*shownCard("A"));
        EXPECT_EQ(inspector->description(), mine) << typed;
        EXPECT_EQ(inspector->outsideChange(Field::description), "Agent four") << typed;

        inspector->keepMine(Field::description);
        EXPECT_FALSE(inspector->outsideChange(Field::description));
        EXPECT_EQ(storedCard("A").description, mine) << typed;
        // Settled: the same board again offers nothing.
        inspector->setCard(*shownCard("A"));
        EXPECT_FALSE(inspector->outsideChange(Field::description)) << typed;
        EXPECT_EQ(inspector->description(), mine);
    }

    // "Show theirs" settles the offer; the stored text it came from is not
    // offered again by the next reload, nor by the save that follows.
    auto inspector = open("A");
    inspector->setFieldFocused(Field::title, true);
    inspector->setTitle("My title");
    changeElsewhere("A", [](Card& card) { card.title = QStringLiteral("Agent title"); });
    inspector->setCard(*shownCard("A"));
    ASSERT_EQ(inspector->outsideChange(Field::title), "Agent title");
    inspector->settleOutsideChange(Field::title);
    inspector->setTitle("Agent title"); // the view types it in
    clock.advance(CardInspectorModel::kSaveDelayMs);
    inspector->setCard(*shownCard("A"));
    EXPECT_FALSE(inspector->outsideChange(Field::title));
    EXPECT_EQ(storedCard("A").title, "Agent title");
    // Back to mine (Undo): saved, and nothing is offered.
    inspector->setTitle("My title");
    clock.advance(CardInspectorModel::kSaveDelayMs);
    inspector->setCard(*shownCard("A"));
    EXPECT_FALSE(inspector->outsideChange(Field::title));
    EXPECT_EQ(storedCard("A").title, "My title");
}

// While "Changed elsewhere" shows, the other text stays stored: no typing,
// no debounced save and no leaving of the field writes over it. Leaving the
// card undecided keeps both: the user's text in the card, as leaving a field
// commits it, and the other one in a note named after the card, which a
// toast names.
TEST_F(Inspector, WhileAnOutsideChangeIsOfferedNothingIsWrittenOverIt) {
    using Field = CardInspectorModel::TextField;
    enum class Leave { closed, anotherCard, fieldThenClosed };
    const struct {
        const char* name;
        bool typedDuringOffer;
        Leave leave;
    } cases[] = {
        {"closed", false, Leave::closed},
        {"typed, then closed", true, Leave::closed},
        {"another card", false, Leave::anotherCard},
        {"typed, then another card", true, Leave::anotherCard},
        {"field left, then closed", true, Leave::fieldThenClosed},
    };
    const QString notes = AppPaths::documentsDir() + "/vantle/notes";
    const QString note = notes + "/Write the brief (unsaved).md";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(notes).removeRecursively();
        store->setSelectedCardId(QStringLiteral("A"));
        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("First draft"); });
        auto inspector = open("A");
        inspector->setFieldFocused(Field::description, true);
        QString mine = QStringLiteral("First draft, mine");
        inspector->setDescription(mine);
        clock.advance(CardInspectorModel::kSaveDelayMs);
        ASSERT_EQ(storedCard("A").description, mine);

        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent notes"); });
        inspector->setCard(*shownCard("A"));
        ASSERT_EQ(inspector->outsideChange(Field::description), "Agent notes");
        if (c.typedDuringOffer) {
            mine += QStringLiteral(" and more");
            inspector->setDescription(mine);
            clock.advance(CardInspectorModel::kSaveDelayMs * 4);
            inspector->saveNow();
        }
        EXPECT_EQ(storedCard("A").description, "Agent notes") << "written before the user chose";
        EXPECT_EQ(inspector->description(), mine);
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);

        switch (c.leave) {
        case Leave::fieldThenClosed:
            inspector->setFieldFocused(Field::description, false);
            inspector->descriptionFocusLost();
            EXPECT_EQ(storedCard("A").description, "Agent notes");
            EXPECT_EQ(inspector->outsideChange(Field::description), "Agent notes") << "still offered";
            EXPECT_EQ(store->toast()->message, "before");
            EXPECT_FALSE(QFile::exists(note)) << "kept before the card was left";
            [[fallthrough]];
        case Leave::closed:
            inspector.reset();
            break;
        case Leave::anotherCard:
            store->selectCard(QStringLiteral("B"));
            break;
        }
        EXPECT_EQ(storedCard("A").description, mine);
        EXPECT_EQ(test::fileText(note),
                  "# Write the brief\n\nThe description written elsewhere, which yours replaced when you left the "
                  "card:\n\nAgent notes\n");
        EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{"Write the brief (unsaved).md"});
        ASSERT_TRUE(store->toast());
        EXPECT_EQ(store->toast()->message,
                  "Kept your description; the change made elsewhere was replaced and kept in " + note);
        if (inspector) {
            EXPECT_FALSE(inspector->outsideChange(Field::description));
            EXPECT_FALSE(inspector->hasUnsavedEdits());
        }
    }
}

// An agent stores a text just before the save, and the board has not
// reloaded yet: the save does not write over it unseen. While the card is
// open the text is offered; leaving the card keeps both, as for an offer
// already up.
TEST_F(Inspector, ASaveMeetingANewerStoredTextDoesNotWriteOverItUnseen) {
    using Field = CardInspectorModel::TextField;
    const struct {
        const char* name;
        Field field;
        bool leave;
    } cases[] = {
        {"description, saved while open", Field::description, false},
        {"title, saved while open", Field::title, false},
        {"description, card closed", Field::description, true},
        {"title, card closed", Field::title, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool title = c.field == Field::title;
        const QString mine = title ? QStringLiteral("My title") : QStringLiteral("My notes");
        const QString theirs = title ? QStringLiteral("Agent title") : QStringLiteral("Agent notes");
        const auto stored = [&] {
            const Card card = storedCard("A");
            return title ? card.title : card.description.value_or(QString());
        };
        changeElsewhere("A", [](Card& card) {
            card.title = QStringLiteral("Write the brief");
            card.description = QStringLiteral("First draft");
        });
        auto inspector = open("A");
        inspector->setFieldFocused(c.field, true);
        if (title)
            inspector->setTitle(mine);
        else
            inspector->setDescription(mine);
        Card card = storedCard("A");
        (title ? card.title : card.description.emplace()) = theirs;
        db().updateCard(card); // not reloaded
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);

        if (c.leave) {
            const QString notes = AppPaths::documentsDir() + "/vantle/notes";
            QDir(notes).removeRecursively();
            inspector.reset();
            EXPECT_EQ(stored(), mine);
            // Named after the card as it is now stored.
            const QString note = notes + "/" + storedCard("A").title + " (unsaved).md";
            const QString field = title ? QStringLiteral("title") : QStringLiteral("description");
            EXPECT_EQ(test::fileText(note), "# " + storedCard("A").title + "\n\nThe " + field +
                                                " written elsewhere, which yours replaced when you left the card:\n\n" +
                                                theirs + "\n");
            ASSERT_TRUE(store->toast());
            EXPECT_EQ(store->toast()->message,
                      "Kept your " + field + "; the change made elsewhere was replaced and kept in " + note);
            continue;
        }
        // The save meets the other text and has no field to write: the row
        // is left as the other writer left it, and no sync update follows.
        const double agentsWrite = storedUpdatedAt("A");
        const qsizetype queued = syncRows(db()).size();
        clock.advance(CardInspectorModel::kSaveDelayMs);
        EXPECT_EQ(stored(), theirs);
        EXPECT_EQ(storedUpdatedAt("A"), agentsWrite);
        EXPECT_EQ(syncRows(db()).size(), queued);
        EXPECT_EQ(title ? inspector->title() : inspector->description(), mine);
        EXPECT_EQ(inspector->outsideChange(c.field), theirs);
        EXPECT_EQ(store->toast()->message, "before");
        // The board's reload of the same text is the same offer.
        reloadNow();
        inspector->setCard(*shownCard("A"));
        EXPECT_EQ(inspector->outsideChange(c.field), theirs);
        inspector->keepMine(c.field);
        EXPECT_EQ(stored(), mine);
        EXPECT_FALSE(inspector->outsideChange(c.field));
    }
}

TEST_F(Inspector, AnEditTheStoreRefusedIsNotCountedAsSaved) {
    const struct {
        const char* what;
        std::function<void(CardInspectorModel&)> edit;
        std::function<bool(const Card&)> stored;
    } cases[] = {
        {"title",
         [](CardInspectorModel& m) {
             m.setTitle("Refused title");
             m.submitTitle();
         },
         [](const Card& c) { return c.title == "Refused title"; }},
        {"description",
         [](CardInspectorModel& m) {
             m.setDescription("Refused notes");
             m.descriptionFocusLost();
         },
         [](const Card& c) { return c.description == "Refused notes"; }},
        {"due date", [](CardInspectorModel& m) { m.pickDueDate(QStringLiteral("2026-05-01")); },
         [](const Card& c) { return c.dueDate == "2026-05-01"; }},
    };
    for (const auto& c : cases) {
        auto inspector = open("A");
        refuse("UPDATE", "cards");
        c.edit(*inspector);
        EXPECT_FALSE(c.stored(storedCard("A"))) << c.what;
        EXPECT_TRUE(inspector->hasUnsavedEdits()) << c.what;
        allow("UPDATE", "cards");
        // The next trigger writes it.
        inspector->saveNow();
        EXPECT_TRUE(c.stored(storedCard("A"))) << c.what;
        EXPECT_FALSE(inspector->hasUnsavedEdits()) << c.what;
    }
}

TEST_F(Inspector, WordsTypedIntoACardDeletedElsewhereAreKeptInANote) {
    using Field = CardInspectorModel::TextField;
    const QString notes = AppPaths::documentsDir() + "/vantle/notes";
    const QString words = QStringLiteral("Call the venue\nthen the caterer");
    const struct {
        const char* name;
        bool typed;
        bool savedFirst;
        bool focused;
        bool saveMeetsNoRow; // the save runs before the board has reloaded
        bool goneAtOnce;     // the inspector goes in the reload's own turn
        bool kept;
    } cases[] = {
        {"waiting for its save", true, false, false, false, false, true},
        {"its save meets no row", true, false, true, true, false, true},
        {"saved, still being typed in", true, true, true, false, false, true},
        {"waiting, the inspector gone at once", true, false, true, false, true, true},
        {"saved, the field left", true, true, false, false, false, false},
        {"nothing typed, the field focused", false, false, true, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(notes).removeRecursively();
        const QString id = QStringLiteral("K%1").arg(++n);
        addStored(thisWeek, {id});
        changeElsewhere(id, [](Card& card) { card.title = QStringLiteral("Plan the launch"); });
        store->setSelectedCardId(id);
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);
        auto inspector = open(id);
        inspector->setFieldFocused(Field::description, c.focused);
        if (c.typed)
            inspector->setDescription(words);
        if (c.savedFirst) {
            clock.advance(CardInspectorModel::kSaveDelayMs);
            ASSERT_EQ(storedCard(id).description, words);
        }

        // The agent's delete_task.
        db().deleteCard(id);
        if (c.saveMeetsNoRow) {
            clock.advance(CardInspectorModel::kSaveDelayMs);
            EXPECT_EQ(store->toast()->message, "before");
        }
        reloadNow();
        if (c.goneAtOnce)
            inspector.reset();
        QCoreApplication::processEvents();
        // On disk while the inspector still shows, as it slides away.
        const QStringList kept = QDir(notes).entryList(QDir::Files);
        inspector.reset();
        EXPECT_EQ(QDir(notes).entryList(QDir::Files), kept);
        if (!c.kept) {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
            EXPECT_EQ(store->toast()->message, "before");
            continue;
        }
        ASSERT_EQ(kept, QStringList{"Plan the launch (unsaved).md"});
        EXPECT_EQ(test::fileText(notes + "/" + kept.first()), "# Plan the launch\n\n" + words + "\n");
        ASSERT_TRUE(store->toast());
        EXPECT_EQ(store->toast()->message,
                  "This card was deleted elsewhere, so what you typed was kept in " + kept.first() + ".");
        EXPECT_EQ(store->toast()->paths, QStringList{notes + "/" + kept.first()});
    }
}

// The card goes while the person types on: every word typed into it, also
// after it went, ends in one copy, named by one toast; the inspector keeps
// saying so. A field focused with nothing typed yet makes its copy with the
// first words typed after the card went.
TEST_F(Inspector, WordsTypedOnAfterTheCardWentReachItsOneCopy) {
    using Field = CardInspectorModel::TextField;
    const QString notes = AppPaths::documentsDir() + "/vantle/notes";
    const struct {
        const char* name;
        const char* before; // typed before the delete; empty: nothing
    } cases[] = {{"typed before and after", "Call the venue"}, {"focused, typed only after", ""}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(notes).removeRecursively();
        const QString id = QStringLiteral("T%1").arg(++n);
        addStored(thisWeek, {id});
        changeElsewhere(id, [](Card& card) { card.title = QStringLiteral("Plan the launch"); });
        store->setSelectedCardId(id);
        // The last case's news has gone: its card is not this one.
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);
        auto inspector = open(id);
        QSignalSpy toasts(store.get(), &BoardStore::toastChanged);
        inspector->setFieldFocused(Field::description, true);
        QString typed = QString::fromUtf8(c.before);
        if (!typed.isEmpty())
            inspector->setDescription(typed);
        db().deleteCard(id); // the agent's delete_task
        reloadNow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(inspector->isRemovedElsewhere());
        EXPECT_TRUE(inspector->isBeingEdited()) << "the inspector stays for the person typing";
        for (const char* more : {" then", " the caterer"}) {
            typed += QString::fromUtf8(more);
            inspector->setDescription(typed);
            clock.advance(CardInspectorModel::kSaveDelayMs);
        }
        typed += QStringLiteral(", last");
        inspector->setDescription(typed);
        inspector.reset(); // the person leaves it
        const QString copy = notes + "/Plan the launch (unsaved).md";
        EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{"Plan the launch (unsaved).md"});
        EXPECT_EQ(test::fileText(copy), "# Plan the launch\n\n" + typed + "\n");
        EXPECT_EQ(toasts.count(), 1);
        ASSERT_TRUE(store->toast());
        EXPECT_EQ(store->toast()->message,
                  "This card was deleted elsewhere, so what you typed was kept in Plan the launch (unsaved).md.");
        EXPECT_EQ(store->toast()->paths, QStringList{copy});
    }
}

// While an offer waits, the user's words in that field are written nowhere
// in the store: they are kept on disk, and an inspector opened on the card
// after a crash offers the stored text against them again. Each way of
// settling lets them go.
TEST_F(Inspector, WordsTypedWhileAnOfferWaitsAreKeptOnDiskUntilItIsSettled) {
    using Field = CardInspectorModel::TextField;
    const QString file = ComposerDrafts::fields().path();
    const auto kept = [&] {
        ComposerDrafts::fields().flush();
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    };
    enum class Settle { keepMine, showTheirs, deletedHere };
    for (const Settle settle : {Settle::keepMine, Settle::showTheirs, Settle::deletedHere}) {
        // Each case's first inspector stands for one that crashed: it is
        // dropped only after the words were settled by the other.
        SCOPED_TRACE(int(settle));
        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("First draft"); });
        auto crashed = open("A");
        crashed->setFieldFocused(Field::description, true);
        crashed->setDescription("First draft, my words");
        changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent notes"); });
        crashed->setCard(*shownCard("A"));
        ASSERT_EQ(crashed->outsideChange(Field::description), "Agent notes");
        crashed->setDescription("First draft, my words typed on");
        EXPECT_TRUE(kept().contains("my words typed on")) << kept().toStdString();
        EXPECT_EQ(storedCard("A").description, "Agent notes");

        // The program starts again: the inspector does not come from the one
        // that held the words.
        auto inspector = open("A");
        EXPECT_EQ(inspector->description(), "First draft, my words typed on");
        EXPECT_EQ(inspector->outsideChange(Field::description), "Agent notes");
        EXPECT_FALSE(inspector->outsideChange(Field::title));
        switch (settle) {
        case Settle::keepMine:
            inspector->keepMine(Field::description);
            EXPECT_EQ(storedCard("A").description, "First draft, my words typed on");
            break;
        case Settle::showTheirs:
            inspector->settleOutsideChange(Field::description);
            inspector->setDescription("Agent notes");
            clock.advance(CardInspectorModel::kSaveDelayMs);
            EXPECT_EQ(storedCard("A").description, "Agent notes");
            break;
        case Settle::deletedHere:
            store->deleteCard(QStringLiteral("A"));
            break;
        }
        EXPECT_FALSE(kept().contains("my words")) << kept().toStdString();
    } // the card is gone after the last case

}

} // namespace
