/*
 * Checks the store's tag and priority operations against three views: the board as shown, the
 * cards and file links in the database, and the list of all tags. The fixture adds helpers for
 * making tags and reading their names from the board or from a file. A typical case stores cards,
 * runs one operation and ends by comparing the board with the database, so a change that reached
 * only one of them fails. The last test blocks single SQL statements and expects a toast and no
 * other change.
 */
#include "StoreOpsFixture.h"

#include "store/BoardStoreTagError.h"

#include <QSignalSpy>

using namespace vantle;
using namespace vantle::test;

namespace {


class TagsOps : public StoreOps {
public:
    // The color counts only if the tag is new; a tag that is found keeps its own.
    Tag tag(const QString& name, const QString& color = QStringLiteral("#112233")) {
        return store->findOrCreateTag(name, color);
    }

    // The tag names of the card as the board shows it.
    QStringList shownTags(const QString& cardId) const {
        // A missing card is reported but doesn't end the function, since a fatal assertion can't
        // be used where a value is returned. The later check keeps the empty result from being
        // read.
        const auto location = store->findCard(cardId);
        EXPECT_TRUE(location) << cardId.toStdString();
        QStringList names;
        if (location) {
            for (const Tag& t : location->card.tags)
                names << t.name;
        }
        return names;
    }

    void addFile(const QString& id) {
        // The id also gives the file its name: F1 becomes F1.md in /notes.
        db().insertFileEntry(
            FileEntry{id, QStringLiteral("/notes"), id + QStringLiteral(".md"), id, std::nullopt, 1, 1});
    }

    // Reads the links from the database, where shownTags reads the board.
    QStringList fileTagNames(const QString& fileId) {
        QStringList names;
        for (const Tag& t : db().fetchTags(fileId))
            names << t.name;
        return names;
    }

    qsizetype tagCount() { return store->allTags().size(); }
};

} // namespace

TEST_F(TagsOps, FindOrCreateMatchesNamesWithoutCase) {
    // The ends are trimmed and each run of white space inside becomes one space, line breaks
    // included.
    const Tag created = tag(QStringLiteral("  Deep \n  work "), QStringLiteral("#abcdef"));
    EXPECT_EQ(created.name, QStringLiteral("Deep work"));
    EXPECT_EQ(created.color, QStringLiteral("#abcdef"));
    // Holds only if the new id has no lower-case letters.
    EXPECT_EQ(created.id, created.id.toUpper());

    const Tag found = tag(QStringLiteral("DEEP WORK"), QStringLiteral("#000000"));
    // The whole tag is equal, so neither the other spelling nor the other color was taken over.
    EXPECT_EQ(found, created);

    tag(QStringLiteral("alpha"));
    tag(QStringLiteral("Beta"));
    QStringList names;
    for (const Tag& t : store->allTags())
        names << t.name;
    // Sorted without regard to case. By character code, Beta and Deep work would both come before
    // alpha.
    EXPECT_EQ(names, (QStringList{"alpha", "Beta", "Deep work"}));

    // Caught by hand rather than with EXPECT_THROW, so that the kind of error can be checked.
    try {
        tag(QStringLiteral(" \t "));
        FAIL() << "a blank name was accepted";
    } catch (const BoardStore::TagError& error) {
        EXPECT_EQ(error.kind(), BoardStore::TagError::Kind::emptyName);
    }
    EXPECT_EQ(tagCount(), 3);
}

TEST_F(TagsOps, RenameRefusesTheNameOfAnotherTag) {
    const Tag work = tag(QStringLiteral("work"), QStringLiteral("#111111"));
    const Tag home = tag(QStringLiteral("home"), QStringLiteral("#222222"));

    // Changing only the case of a tag's own name is no conflict, although the lookup without case
    // finds a tag: this one.
    store->renameTag(work.id, QStringLiteral("Work"));
    EXPECT_EQ(store->allTags().constLast().name, QStringLiteral("Work"));

    try {
        store->renameTag(work.id, QStringLiteral("HOME"), QStringLiteral("#333333"));
        FAIL() << "the conflict was not reported";
    } catch (const BoardStore::TagError& error) {
        // The error carries the tag that already has the name, home, not the one being renamed.
        EXPECT_EQ(error, BoardStore::TagError::nameConflict(home));
    }
    // The refused rename also brought a new color. The work tag keeps its old one, so nothing of
    // the call was written.
    EXPECT_EQ(store->allTags(),
              (QList<Tag>{home, Tag{work.id, QStringLiteral("Work"), work.color, work.createdAt}}));

    EXPECT_THROW(store->renameTag(work.id, QStringLiteral("   ")), BoardStore::TagError);

    // Trimmed like a new name. It still sorts after home, so the tag is again the last in the
    // list.
    store->renameTag(work.id, QStringLiteral(" job "), QStringLiteral("#444444"));
    const Tag renamed = store->allTags().constLast();
    EXPECT_EQ(renamed.name, QStringLiteral("job"));
    EXPECT_EQ(renamed.color, QStringLiteral("#444444"));

    // An id that no tag has is passed over without an error, and no tag is made for it.
    EXPECT_NO_THROW(store->renameTag(QStringLiteral("nope"), QStringLiteral("other")));
    EXPECT_EQ(tagCount(), 2);
}

// Merging A into B: every card and every file of A carries B, in A's place
// unless it already had B.
TEST_F(TagsOps, MergeMovesCardsAndFilesToTheRemainingTag) {
    addStored(thisWeek, {A, B});
    // Takes no part in the merge. It stands before merged on card B, so the result shows whether
    // kept takes over that place.
    const Tag x = tag(QStringLiteral("x"));
    const Tag merged = tag(QStringLiteral("merged"));
    const Tag kept = tag(QStringLiteral("kept"));
    // A: merged, kept. B: x, merged.
    store->toggleTag(A, merged.id);
    store->toggleTag(A, kept.id);
    store->toggleTag(B, x.id);
    store->toggleTag(B, merged.id);
    addFile(QStringLiteral("F1"));
    addFile(QStringLiteral("F2"));
    db().replaceFileTags(QStringLiteral("F1"), {merged.id});
    // F2 has both tags already, so the merge must leave it with one link and not two.
    db().replaceFileTags(QStringLiteral("F2"), {kept.id, merged.id});

    // Created after the toggles above, so it counts only what the merge announces.
    QSignalSpy boardChanges(store.get(), &BoardStore::cardsByColumnChanged);
    store->mergeTags(merged.id, kept.id);

    EXPECT_EQ(boardChanges.count(), 1) << "both cards are announced together";
    EXPECT_EQ(shownTags(A), QStringList{"kept"});
    // B had x and merged, so kept comes second. A already had kept and only loses merged.
    EXPECT_EQ(shownTags(B), (QStringList{"x", "kept"}));
    EXPECT_EQ(fileTagNames(QStringLiteral("F1")), QStringList{"kept"});
    EXPECT_EQ(fileTagNames(QStringLiteral("F2")), QStringList{"kept"});
    EXPECT_EQ(tagCount(), 2);
    EXPECT_FALSE(store->toast());
    // Covers the toggles as well as the merge: none of them queues a row for sync.
    EXPECT_TRUE(syncRows(db()).isEmpty());
    expectBoardMatchesDatabase();
}

TEST_F(TagsOps, DeletedTagLeavesEveryCardAtOnce) {
    addStored(thisWeek, {A, B});
    const Tag gone = tag(QStringLiteral("gone"));
    const Tag stays = tag(QStringLiteral("stays"));
    store->toggleTag(A, gone.id);
    store->toggleTag(B, stays.id);
    store->toggleTag(B, gone.id);
    addFile(QStringLiteral("F1"));
    db().replaceFileTags(QStringLiteral("F1"), {gone.id});

    store->deleteTag(gone.id);

    // Right without a reload: deleting the tag updates the shown cards itself, and the file loses
    // its link too.
    EXPECT_TRUE(shownTags(A).isEmpty());
    EXPECT_EQ(shownTags(B), QStringList{"stays"});
    EXPECT_TRUE(fileTagNames(QStringLiteral("F1")).isEmpty());
    expectBoardMatchesDatabase();
}

TEST_F(TagsOps, ToggledTagGoesLast) {
    addStored(thisWeek, {A});
    const Tag one = tag(QStringLiteral("one"));
    const Tag two = tag(QStringLiteral("two"));

    store->toggleTag(A, one.id);
    EXPECT_EQ(shownTags(A), QStringList{"one"});
    store->toggleTag(A, one.id);
    EXPECT_TRUE(shownTags(A).isEmpty());
    // Tag one was made first but is toggled on last, so the order shown follows the toggling and
    // not the age of the tags.
    store->toggleTag(A, two.id);
    store->toggleTag(A, one.id);
    EXPECT_EQ(shownTags(A), (QStringList{"two", "one"}));

    // The seed's link goes first and never doubles.
    addStored(thisWeek, {B});
    store->addTag(B, two.id);
    // The second call must neither fail nor add a link.
    store->addTag(B, two.id);
    EXPECT_EQ(db().fetchCard(B)->tags, QList<Tag>{two});
    EXPECT_TRUE(shownTags(B).isEmpty()); // the board learns of it by the reload
    reloadNow();
    EXPECT_EQ(shownTags(B), QStringList{"two"});
    expectBoardMatchesDatabase();
}

TEST_F(TagsOps, PriorityIsStoredAndShown) {
    addStored(thisWeek, {A});
    store->setPriority(A, Priority::high);
    EXPECT_EQ(storedCard(A).priority, Priority::high);
    EXPECT_EQ(shownCard(A)->priority, Priority::high);
    store->setPriority(A, std::nullopt);
    // Reads the column itself, to see that clearing the priority stores NULL and not some value
    // that merely reads as none.
    EXPECT_TRUE(db().dbQueue().read([](db::Connection& conn) {
        return conn.queryOne(QStringLiteral("SELECT priority FROM cards WHERE id = 'A'"))->isNull("priority");
    }));
    EXPECT_FALSE(shownCard(A)->priority);
    EXPECT_TRUE(syncRows(db()).isEmpty());

    // A card another writer deleted leaves the board when it is re-read.
    execute(db(), QStringLiteral("DELETE FROM cards WHERE id = 'A'"));
    // An update that finds no row is not a failure: no toast appears, and reading the card again
    // removes it from the board.
    store->setPriority(A, Priority::low);
    EXPECT_FALSE(store->toast());
    EXPECT_FALSE(store->findCard(A));
    EXPECT_TRUE(shownIds(thisWeek).isEmpty());
}

TEST_F(TagsOps, RereadCardFollowsAMoveByAnotherWriter) {
    addStored(thisWeek, {A, B});
    // Plain SQL goes past the store, so the board still shows A in its old column until the next
    // call.
    execute(db(), QStringLiteral("UPDATE cards SET columnId = '%1', position = 0 WHERE id = 'A'").arg(done));
    // Reads the whole card again, not just its tags, and so moves it to the column the database
    // now gives.
    store->refreshCardTags(A);
    EXPECT_EQ(shownIds(thisWeek), QStringList{B});
    EXPECT_EQ(shownIds(done), QStringList{A});
    EXPECT_EQ(store->findCard(A)->columnId, done);
}

TEST_F(TagsOps, FailedTagWritesShowTheirToastAndChangeNothing) {
    struct Case {
        const char* name;
        // Together with the table, this names the kind of statement that is made to fail.
        QString event;
        QString table;
        std::function<void(TagsOps&, const Tag&, const Tag&)> run;
        QString toast;
    };
    // Merging is stopped at two points, when the old tag is deleted and when a card gets its new
    // link. Both must leave cards, files and tags as they were.
    const QList<Case> cases{
        {"merge", QStringLiteral("DELETE"), QStringLiteral("tags"),
         [](TagsOps& t, const Tag& first, const Tag& second) { t.store->mergeTags(first.id, second.id); },
         QStringLiteral("Couldn't merge tags: ")},
        {"merge's card links", QStringLiteral("INSERT"), QStringLiteral("card_tags"),
         [](TagsOps& t, const Tag& first, const Tag& second) { t.store->mergeTags(first.id, second.id); },
         QStringLiteral("Couldn't merge tags: ")},
        {"delete", QStringLiteral("DELETE"), QStringLiteral("tags"),
         [](TagsOps& t, const Tag& first, const Tag&) { t.store->deleteTag(first.id); },
         QStringLiteral("Couldn't delete tag: ")},
        {"toggle on", QStringLiteral("INSERT"), QStringLiteral("card_tags"),
         [](TagsOps& t, const Tag&, const Tag& second) { t.store->toggleTag(B, second.id); },
         QStringLiteral("Couldn't toggle tag: ")},
        {"toggle off", QStringLiteral("DELETE"), QStringLiteral("card_tags"),
         [](TagsOps& t, const Tag& first, const Tag&) { t.store->toggleTag(A, first.id); },
         QStringLiteral("Couldn't toggle tag: ")},
        {"priority", QStringLiteral("UPDATE"), QStringLiteral("cards"),
         [](TagsOps& t, const Tag&, const Tag&) { t.store->setPriority(A, Priority::medium); },
         QStringLiteral("Couldn't set priority: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set-up for each case, so the block and the toast of the case before don't carry
        // over.
        SetUp();
        addStored(thisWeek, {A, B});
        const Tag first = tag(QStringLiteral("first"));
        const Tag second = tag(QStringLiteral("second"));
        // Both cards carry the first tag and neither the second. Merging, deleting and toggling
        // off thus have links to change, and toggling on has one to insert.
        store->toggleTag(A, first.id);
        store->toggleTag(B, first.id);
        addFile(QStringLiteral("F1"));
        db().replaceFileTags(QStringLiteral("F1"), {first.id});
        // Comes after the set-up, which itself inserts into card_tags and would be blocked.
        refuse(c.event, c.table);

        c.run(*this, first, second);

        EXPECT_EQ(toastText(), c.toast + kBlocked);
        // From here on the checks describe the state before the operation, the same for each case,
        // so a write that was only half undone shows up.
        EXPECT_EQ(tagCount(), 2);
        EXPECT_EQ(shownTags(A), QStringList{"first"});
        EXPECT_EQ(shownTags(B), QStringList{"first"});
        EXPECT_EQ(fileTagNames(QStringLiteral("F1")), QStringList{"first"});
        EXPECT_FALSE(shownCard(A)->priority);
        expectBoardMatchesDatabase();
    }
}
