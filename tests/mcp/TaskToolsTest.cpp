// The task writing tools on a real board database: rows, events, sync.

#include "McpTestClient.h"
#include "ToolFixture.h"

#include "support/TaskProbe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpSocket>

#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// The helpers read straight from the database instead of asking another tool, so a check on what a
// tool wrote doesn't depend on a second tool being right.
class TaskToolsTest : public ToolFixture {
protected:
    // A missing card is reported as a failure but doesn't stop the test: ASSERT can't be used in a
    // function that returns a value, so the caller goes on with a default Card and its later
    // checks may fail as well.
    Card card(const QString& id) {
        const std::optional<Card> found = db.fetchCard(id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(Card{});
    }
    // "kind actor detail" per stored event of the card, oldest first.
    QStringList events(const QString& cardId) {
        QStringList list;
        // An event without a detail ends in "-", so a creation reads "created claude -" while a
        // move reads "moved claude This Week".
        for (const CardEvent& event : db.fetchEvents(cardId))
            list << QStringLiteral("%1 %2 %3").arg(toString(event.kind), toString(event.actor),
                                                   event.detail.value_or("-"));
        return list;
    }
    QStringList tagNames(const QString& cardId) {
        QStringList names;
        // The loop binds to a member of the returned Card, which keeps that temporary alive until
        // the loop ends. Going through a function that returns a reference into it would not
        // extend its life before C++23.
        for (const Tag& tag : card(cardId).tags)
            names << tag.name;
        return names;
    }
};

// The call names no column, so this pins the default one. The card added first makes the bottom of
// the column differ from its top.
TEST_F(TaskToolsTest, CreateTaskWithOnlyATitleGoesToTheBottomOfTheFirstStandardColumn) {
    addCard("already there", "This Week");
    const QJsonObject result = call("create_task", {{"title", "Agent task"}});
    // QJsonObject returns its keys sorted, so the comparison doesn't depend on insertion order,
    // and it also fails if the answer gains a key.
    EXPECT_EQ(result.keys(), (QStringList{"id", "ok"}));
    EXPECT_EQ(result.value("ok"), QJsonValue(true));
    const QString id = result.value("id").toString();
    // The pattern is anchored at both ends and takes capitals only, so the default text form of
    // QUuid, lower case in braces, would not match.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();

    const Card created = card(id);
    EXPECT_EQ(created.columnId, columnId("This Week"));
    // Positions count from 0: the card already there holds 0, so the new one at the bottom gets 1.
    EXPECT_EQ(created.position, 1);
    EXPECT_EQ(created.title, "Agent task");
    EXPECT_EQ(created.source, CardSource::claude);
    EXPECT_EQ(created.cardType, CardType::task);
    // Arguments left out are stored as no value, which is not the same as the empty text a caller
    // can give.
    EXPECT_FALSE(created.description.has_value());
    EXPECT_FALSE(created.context.has_value());
    EXPECT_FALSE(created.priority.has_value());
    EXPECT_FALSE(created.isDone);
    EXPECT_EQ(events(id), QStringList{"created claude -"});
    // Agent writes never queue a sync row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue"), 0);
}

TEST_F(TaskToolsTest, CreateTaskInANamedColumnWithFieldsAndTags) {
    // The tag is stored in capitals beforehand so that the lower case "design" given below shows
    // whether the lookup ignores case and which spelling survives.
    db.findOrCreateTagIds({"DESIGN"});
    const QString inboxTask = call("create_task", {{"title", "in inbox"}, {"column", "INBOX"}}).value("id").toString();
    EXPECT_EQ(card(inboxTask).columnId, columnId("Inbox"));

    const QString doneTask = call("create_task", {{"title", "in done"}, {"column", "done"}}).value("id").toString();
    EXPECT_EQ(card(doneTask).columnId, columnId("Done"));
    // Creating a card in Done doesn't mark it done, whereas move_task into the same column does.
    EXPECT_FALSE(card(doneTask).isDone);

    // Five names come down to two tags: "design" and " Design " both find the stored DESIGN, "new
    // idea" and "New\nIdea" become the same name once white space is collapsed and case ignored,
    // and the blank one is dropped.
    const QString id = call("create_task", {{"title", "full"},
                                            {"description", ""},
                                            {"context", "ctx"},
                                            {"priority", "low"},
                                            {"tags", QJsonArray{"design", " Design ", "new  idea", "New\nIdea", "  "}}})
                           .value("id")
                           .toString();
    const Card full = card(id);
    // The optional must hold a value here: an empty description is kept as empty text, not turned
    // into none.
    EXPECT_EQ(full.description, QString(""));
    EXPECT_EQ(full.context, QString("ctx"));
    EXPECT_EQ(full.priority, Priority::low);
    // The existing tag keeps its name; a name given twice counts once.
    EXPECT_EQ(tagNames(id), (QStringList{"DESIGN", "new idea"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 2);
    // The position counts the names that are kept, not the places in the given list: "new  idea"
    // stands at index 2 there, but the repeated " Design " takes no position, so it is stored at
    // 1.
    EXPECT_EQ(count("SELECT position FROM card_tags JOIN tags ON tags.id = tagId WHERE cardId = ? AND name = 'new idea'",
                    {id}),
              1);

    // A list holding a non-string is ignored as a whole; a null priority is no priority.
    const QString plain = call("create_task", {{"title", "plain"}, {"priority", QJsonValue::Null}, {"tags", QJsonArray{"x", 1}}})
                              .value("id")
                              .toString();
    EXPECT_TRUE(card(plain).tags.isEmpty());
    EXPECT_FALSE(card(plain).priority.has_value());
    // Still the two tags from before: the valid "x" in the ignored list was not created either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 2);
}

TEST_F(TaskToolsTest, ArgumentErrorsWriteNothing) {
    const Card existing = addCard("existing", "This Week");
    // Row counts show that nothing was added or removed, but they would miss a changed field, so
    // the title is compared as well at the end.
    const auto before = tableCounts();
    struct Case {
        const char* tool;
        QJsonObject arguments;
        const char* error;
    };
    // Priorities are matched exactly, so "High" is refused although column names may differ in
    // case. Empty text is refused too, while null counts as no priority.
    const Case cases[] = {
        {"create_task", {{"title", "t"}, {"priority", "High"}}, "Invalid argument: priority must be one of: high, medium, low"},
        {"create_task", {{"title", "t"}, {"priority", ""}}, "Invalid argument: priority must be one of: high, medium, low"},
        {"create_task", {{"priority", "high"}}, "Missing required parameter: title"},
        {"create_task", {{"title", "t"}, {"column", "Nowhere"}}, "Not found: Column 'Nowhere'"},
        {"update_task", {{"id", "C001"}, {"priority", "urgent"}, {"title", "changed"}},
         "Invalid argument: priority must be one of: high, medium, low"},
        // The priority is checked before the card is looked up.
        {"update_task", {{"id", "missing"}, {"priority", "x"}}, "Invalid argument: priority must be one of: high, medium, low"},
        {"update_task", {{"id", "missing"}}, "Not found: Card missing"},
        {"complete_task", {{"id", "missing"}}, "Not found: Card missing"},
        {"move_task", {{"id", "C001"}}, "Missing required parameter: column"},
        {"move_task", {{"id", "C001"}, {"column", "Nope"}}, "Not found: Column 'Nope'"},
        // Refused before the card is looked up.
        {"move_task", {{"id", "missing"}, {"column", "inbox"}}, "Not found: Cannot move tasks to inbox"},
        {"delete_task", {{"id", 7}}, "Invalid argument: id must be String, got number"},
        {"set_due_date", {{"id", "missing"}, {"due_date", "2026-01-01"}}, "Not found: Card missing"},
        {"save_decision", {{"description", "d"}}, "Missing required parameter: title"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callError(c.tool, c.arguments), c.error) << c.tool << " " << compact(c.arguments).toStdString();
    EXPECT_EQ(tableCounts(), before);
    EXPECT_EQ(card(existing.id).title, "existing");
}

TEST_F(TaskToolsTest, UpdateTaskChangesOnlyWhatIsGiven) {
    const QString id = call("create_task", {{"title", "t"}, {"description", "d"}, {"priority", "high"}, {"tags", QJsonArray{"a", "b"}}})
                           .value("id")
                           .toString();
    // The description has the wrong type and is skipped without an error, so the call still
    // succeeds and "d" stays. Tags and priority aren't mentioned and must also stay.
    EXPECT_EQ(call("update_task", {{"id", id}, {"context", "c"}, {"description", 5}}), (QJsonObject{{"ok", true}}));
    Card updated = card(id);
    EXPECT_EQ(updated.context, QString("c"));
    EXPECT_EQ(updated.description, QString("d"));
    EXPECT_EQ(updated.priority, Priority::high);
    EXPECT_EQ(tagNames(id), (QStringList{"a", "b"}));

    // Given tags replace the whole set instead of adding to it: a and b become b and c. An empty
    // title is accepted and stored, and a null priority clears the old one.
    call("update_task", {{"id", id}, {"title", ""}, {"priority", QJsonValue::Null}, {"tags", QJsonArray{"b", "c"}}});
    updated = card(id);
    EXPECT_EQ(updated.title, "");
    EXPECT_FALSE(updated.priority.has_value());
    EXPECT_EQ(tagNames(id), (QStringList{"b", "c"}));

    // An empty list removes all the tags, unlike a missing one, which leaves them alone.
    call("update_task", {{"id", id}, {"priority", "medium"}, {"tags", QJsonArray()}});
    EXPECT_EQ(card(id).priority, Priority::medium);
    EXPECT_TRUE(card(id).tags.isEmpty());
    // A number clears the priority too.
    call("update_task", {{"id", id}, {"priority", 3}});
    EXPECT_FALSE(card(id).priority.has_value());
    // update_task writes no event.
    EXPECT_EQ(events(id), QStringList{"created claude -"});
}

TEST_F(TaskToolsTest, CompleteTaskMovesToTheBottomOfDone) {
    // These take positions 0 to 2 in Done, so the completed task must land at 3. In This Week the
    // task has 0 and the other card 1, which becomes 0 once the task has left.
    for (int i = 0; i < 3; ++i)
        addCard("done " + QString::number(i), "Done", true);
    const Card task = addCard("task", "This Week");
    const Card other = addCard("other", "This Week");

    EXPECT_EQ(call("complete_task", {{"id", task.id}}), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(card(task.id).columnId, columnId("Done"));
    EXPECT_EQ(card(task.id).position, 3);
    EXPECT_TRUE(card(task.id).isDone);
    EXPECT_EQ(card(other.id).position, 0); // the old column is renumbered
    EXPECT_EQ(events(task.id), QStringList{"completed claude -"});

    // Completing again moves and records again.
    call("complete_task", {{"id", task.id}});
    // Done holds four cards, the task last among them. It is taken out before it is put back at
    // the bottom, so it gets 3 again and not 4.
    EXPECT_EQ(card(task.id).position, 3);
    EXPECT_EQ(events(task.id), (QStringList{"completed claude -", "completed claude -"}));
}

TEST_F(TaskToolsTest, CompleteTaskWithoutADoneColumnOnlyMarksDone) {
    const Card first = addCard("first", "In Progress");
    const Card task = addCard("task", "In Progress");
    // With no column to move to, the task keeps its column and its position 1 behind the first
    // card, and only its done flag changes.
    db.deleteColumn(columnId("Done"));
    call("complete_task", {{"id", task.id}});
    EXPECT_EQ(card(task.id).columnId, columnId("In Progress"));
    EXPECT_EQ(card(task.id).position, 1);
    EXPECT_TRUE(card(task.id).isDone);
    EXPECT_FALSE(card(first.id).isDone);
}

TEST_F(TaskToolsTest, MoveTaskSetsDoneByColumnAndRecordsTheMove) {
    const Card done = addCard("done", "Done", true);
    addCard("a", "This Week");
    const Card open = addCard("open", "In Progress");

    EXPECT_EQ(call("move_task", {{"id", done.id}, {"column", "this week"}}), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(card(done.id).columnId, columnId("This Week"));
    EXPECT_EQ(card(done.id).position, 1);
    // Leaving Done clears the flag, just as entering it below sets it; the caller never passes the
    // flag itself.
    EXPECT_FALSE(card(done.id).isDone);
    // The event carries the column's stored name, not the caller's spelling: "this week" was given
    // and "This Week" is recorded.
    EXPECT_EQ(events(done.id), QStringList{"moved claude This Week"});

    call("move_task", {{"id", open.id}, {"column", "DONE"}});
    EXPECT_TRUE(card(open.id).isDone);
    // Moving a card into Done marks it done but is recorded as a move, not as a completion.
    EXPECT_EQ(events(open.id), QStringList{"moved claude Done"});

    // Into its own column: to the bottom, and recorded.
    const Card top = addCard("top", "In Progress");
    addCard("below", "In Progress");
    call("move_task", {{"id", top.id}, {"column", "In Progress"}});
    // The open card has already gone to Done, so top started at 0 with below at 1, and the move
    // swaps them.
    EXPECT_EQ(card(top.id).position, 1);
    EXPECT_EQ(events(top.id), QStringList{"moved claude In Progress"});
}

TEST_F(TaskToolsTest, SetDueDateStoresTextAsGiven) {
    const Card task = addCard("task", "This Week");
    struct Case {
        QJsonObject arguments;
        std::optional<QString> stored;
    };
    // The cases run in order on one card, so each starts from the value the one before it left.
    // The date is set again before the last case so that there is something for a missing due_date
    // to clear. Null and a missing argument both clear the date, while empty text is stored as it
    // is.
    const Case cases[] = {
        {{{"due_date", "2026-07-01"}}, "2026-07-01"},
        {{{"due_date", "next tuesday"}}, "next tuesday"},
        {{{"due_date", ""}}, ""},
        {{{"due_date", QJsonValue::Null}}, std::nullopt},
        {{{"due_date", "2026-07-01"}}, "2026-07-01"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        QJsonObject arguments = c.arguments;
        arguments.insert("id", task.id);
        EXPECT_EQ(call("set_due_date", arguments), (QJsonObject{{"ok", true}}));
        EXPECT_EQ(card(task.id).dueDate, c.stored) << compact(c.arguments).toStdString();
    }
    call("set_due_date", {{"id", task.id}, {"due_date", ""}});
    // Empty text must also reach the caller as empty text, not as null or a missing key. The board
    // has one card, so index 0 is the right one.
    EXPECT_EQ(call("list_tasks").value("cards").toArray().at(0).toObject().value("dueDate"), QJsonValue(""));
    EXPECT_TRUE(events(task.id).isEmpty());
}

TEST_F(TaskToolsTest, DeleteTaskRemovesAttachmentsButNotLinkedFiles) {
    Card task = addCard("task", "This Week");
    const Card below = addCard("below", "This Week");
    const QString folder = DatabaseManager::attachmentsDirectory(task.id);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString name : {"a.png", "b.pdf"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        task.attachments.append({name, 1});
    }
    // The tool is given only the id, so the attachments have to be in the stored card, not just in
    // this local copy.
    db.updateCard(task);
    const QString notePath = AppPaths::documentsDir() + "/linked.md";
    QFile note(notePath);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    db.insertFileEntry({"F1", AppPaths::documentsDir(), "linked.md", "Linked", std::nullopt, 1, 1});
    db.linkFile(task.id, "F1", false);

    EXPECT_EQ(call("delete_task", {{"id", task.id}}), (QJsonObject{{"ok", true}}));
    EXPECT_FALSE(db.fetchCard(task.id).has_value());
    EXPECT_FALSE(QFile::exists(folder + "/a.png"));
    EXPECT_FALSE(QFile::exists(folder + "/b.pdf"));
    // The card below was at 1 and closes the gap.
    EXPECT_EQ(card(below.id).position, 0);
    EXPECT_TRUE(QFile::exists(notePath));
    // The file's own entry stays, as does the note on disk; only the row linking it to the card
    // goes.
    EXPECT_EQ(db.fetchAllFiles().size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_files"), 0);
}

TEST_F(TaskToolsTest, SaveDecisionMakesAManualDecisionCard) {
    addCard("first", "This Week");
    // The area is a number, so it is skipped like a missing one and the call still succeeds. The
    // missing description and the skipped area are both stored as empty text, where create_task
    // would store none.
    const QJsonObject result = call("save_decision", {{"title", "Use SQLite"}, {"area", 4}});
    const Card decision = card(result.value("id").toString());
    EXPECT_EQ(result.value("ok"), QJsonValue(true));
    EXPECT_EQ(decision.columnId, columnId("This Week"));
    EXPECT_EQ(decision.position, 1);
    EXPECT_EQ(decision.cardType, CardType::decision);
    // Unlike create_task, this tool marks the card as manual and writes no event, as the last
    // check of the test shows.
    EXPECT_EQ(decision.source, CardSource::manual);
    EXPECT_EQ(decision.description, QString(""));
    EXPECT_EQ(decision.context, QString(""));
    // Asking in SQL tells empty text from NULL in the row itself, because a NULL never equals ''.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE id = ? AND description = '' AND context = ''", {decision.id}), 1);

    call("save_decision", {{"title", "Ship weekly"}, {"description", "why"}, {"area", "process"}});
    // The area has no field of its own: it is stored as the card's context.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE description = 'why' AND context = 'process'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_events"), 0);
}

TEST_F(TaskToolsTest, SaveDecisionAndCreateTaskWithoutAStandardColumn) {
    // Inbox and Done remain, and neither counts as a standard column, so both tools must refuse
    // instead of falling back on one of them.
    db.deleteColumn(columnId("This Week"));
    db.deleteColumn(columnId("In Progress"));
    EXPECT_EQ(callError("create_task", {{"title", "t"}}), "Not found: No standard column found");
    // The two tools word the same refusal differently: only create_task has the "Not found: "
    // prefix.
    EXPECT_EQ(callError("save_decision", {{"title", "t"}}), "No standard column");
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards"), 0);
}

// Hostile text in every text argument is stored or matched as plain text.
TEST_F(TaskToolsTest, SqlInTextArgumentsChangesOnlyTheIntendedRow) {
    const Card bystander = addCard("bystander", "This Week");
    // The texts with quotes try to break out of a string literal, while "100%" and "a_b" hold the
    // wildcards of LIKE.
    const QStringList hostile = {"x'; DROP TABLE cards; --", "\" OR 1=1 --", "100%", "a_b", "'); DELETE FROM tags; --"};
    db.findOrCreateTagIds({"keep"});

    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        const QString id = call("create_task", {{"title", text}, {"description", text}, {"context", text}, {"tags", QJsonArray{text}}})
                               .value("id")
                               .toString();
        Card created = card(id);
        EXPECT_EQ(created.title, text);
        EXPECT_EQ(created.description, text);
        EXPECT_EQ(tagNames(id), QStringList{text});
        // The added "!" sets this card's title apart from the decision saved below under the plain
        // text, which the "a_b!" search relies on.
        call("update_task", {{"id", id}, {"title", text + "!"}, {"context", text}});
        call("set_due_date", {{"id", id}, {"due_date", text}});
        EXPECT_EQ(card(id).title, text + "!");
        EXPECT_EQ(card(id).dueDate, text);
        // Hostile ids and names find nothing.
        EXPECT_EQ(callError("get_task_context", {{"id", text}}), "Not found: Card " + text);
        EXPECT_EQ(callError("update_task", {{"id", text}, {"title", "t"}}), "Not found: Card " + text);
        EXPECT_EQ(callError("list_tasks", {{"column", text}}), "Not found: Column '" + text + "'");
        const QString decision = call("save_decision", {{"title", text}, {"description", text}, {"area", text}}).value("id").toString();
        EXPECT_EQ(card(decision).context, text);
    }
    // "%" and "_" match only themselves.
    EXPECT_EQ(call("find_task_by_title", {{"query", "%"}}).value("text").toString().count("- ["), 2);
    EXPECT_EQ(call("find_task_by_title", {{"query", "_"}}).value("text").toString().count("- ["), 2);
    EXPECT_EQ(call("find_task_by_title", {{"query", "a_b!"}}).value("cards").toArray().size(), 1);

    EXPECT_EQ(card(bystander.id).title, "bystander");
    EXPECT_EQ(count("SELECT COUNT(*) FROM columns"), 4);
    // One bystander, and for each of the five texts a task and a decision: 1 + 2 * 5 = 11 cards.
    // Only the tasks bring a tag, so there are 1 + 5 = 6 tags.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards"), 1 + 2 * hostile.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 1 + hostile.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name = 'keep'"), 1);
}

// The board and task tools wait for the database on the handler's thread:
// while another thread holds the database the caller gets its turn back at
// once, and each answer follows the release, in the order of the calls.
TEST_F(TaskToolsTest, AsyncToolCallsDoTheirDatabaseWorkOffTheCallingThread) {
    const Card existing = addCard("existing", "This Week");
    // The order matters: the search finds two cards only because the calls before it created
    // "while held" and renamed the existing card to a title containing it.
    const struct {
        const char* tool;
        QJsonObject arguments;
        QString error; // empty: the call succeeds
    } cases[] = {
        {"create_task", {{"title", "while held"}, {"tags", QJsonArray{"agent"}}}, {}},
        {"update_task", {{"id", existing.id}, {"title", "renamed while held"}}, {}},
        {"find_task_by_title", {{"query", "while held"}}, {}},
        {"get_task_context", {{"id", "missing"}}, "Not found: Card missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // One semaphore tells this thread that the database is held, the other tells the holder
        // that the tool call has returned.
        QSemaphore held;
        QSemaphore returned;
        bool inTime = false;
        std::thread holder([&] {
            // If the call blocked this thread until the database was free, the release would never
            // come in time. The wait is limited so that the test then fails on inTime after 3
            // seconds instead of hanging.
            db.dbQueue().read([&](db::Connection&) {
                held.release();
                inTime = returned.tryAcquire(1, 3000);
            });
        });
        // Without this wait the call could reach the database before the holder does, and the test
        // would prove nothing.
        held.acquire();
        const auto outcome = test::probe(handler.callToolAsync(QString::fromUtf8(c.tool), c.arguments));
        // This has to be read before the release, since the answer may come at any moment after
        // it. The join below then makes inTime safe to read, as the holder has finished writing
        // it.
        const bool doneWhileHeld = outcome->done;
        returned.release();
        holder.join();
        EXPECT_TRUE(inTime);
        EXPECT_FALSE(doneWhileHeld);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->errorText(), c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(outcome->value.has_value());
        }
        // The tool's name is a const char*, so a plain == would compare addresses instead of text.
        if (std::string(c.tool) == "find_task_by_title") {
            EXPECT_EQ(outcome->value->value("cards").toArray().size(), 2);
            // The same search through the blocking call must give the same answer.
            EXPECT_EQ(*outcome->value, call(c.tool, c.arguments));
        }
    }
    EXPECT_EQ(card(existing.id).title, "renamed while held");
    const QJsonArray found = call("find_task_by_title", {{"query", "while held"}}).value("cards").toArray();
    ASSERT_EQ(found.size(), 2);
    for (const QJsonValue& each : found) {
        if (each.toObject().value("title") == "while held") {
            const QString id = each.toObject().value("id").toString();
            EXPECT_EQ(tagNames(id), QStringList{"agent"});
            EXPECT_EQ(events(id), QStringList{"created claude -"});
        }
    }

    // Calls made back to back run in order: the second sees the first's card.
    const auto created = test::probe(handler.callToolAsync("create_task", {{"title", "first"}}));
    // This call is made before the first is waited for, so it finds the card only if the calls
    // keep their order.
    const auto seen = test::probe(handler.callToolAsync("find_task_by_title", {{"query", "first"}}));
    ASSERT_TRUE(waitUntil([&] { return created->done && seen->done; }));
    ASSERT_TRUE(created->value && seen->value);
    const QJsonArray firsts = seen->value->value("cards").toArray();
    ASSERT_EQ(firsts.size(), 1);
    EXPECT_EQ(firsts.first().toObject().value("id"), created->value->value("id"));
}

// A call that changes a card commits once, so the board hears of it once;
// a step that fails keeps what the steps before it wrote, as before.
TEST_F(TaskToolsTest, AsyncCardChangesCommitOnceAndKeepStepsBeforeAFailure) {
    const Card existing = addCard("existing", "This Week");
    Card attached = addCard("with attachments", "In Progress");
    const QString folder = DatabaseManager::attachmentsDirectory(attached.id);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString name : {"a.png", "b.pdf"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        attached.attachments.append({name, 1});
    }
    db.updateCard(attached);
    // The callback refers to the counter, so the counter and the context are declared before the
    // observation and outlive it. Its arguments are ignored, because only the number of
    // announcements matters.
    int announcements = 0;
    QObject context;
    const db::Observation observation =
        db.dbQueue().observe({}, &context, [&](const QSet<QString>&, const QString&) { ++announcements; });
    // Most of these write more than one thing, such as a card with its tags, which separate
    // commits would announce separately. The cases build on each other: the existing card goes to
    // Done and then back to This Week, where it is checked afterwards.
    const struct {
        const char* tool;
        QJsonObject arguments;
    } cases[] = {
        {"create_task", {{"title", "tagged"}, {"tags", QJsonArray{"one", "two"}}}},
        {"update_task", {{"id", existing.id}, {"title", "t"}, {"tags", QJsonArray{"three"}}}},
        {"complete_task", {{"id", existing.id}}},
        {"move_task", {{"id", existing.id}, {"column", "This Week"}}},
        {"delete_task", {{"id", attached.id}}},
    };
    // Lets any announcement still on its way arrive now, so that it isn't counted for the first
    // case.
    spin(50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        announcements = 0;
        const QJsonObject answer = test::await(handler.callToolAsync(QString::fromUtf8(c.tool), c.arguments));
        EXPECT_EQ(answer.value("ok"), QJsonValue(true));
        // The answer alone isn't enough to stop at: a second announcement could still follow, and
        // this gives it time to be counted.
        spin(50);
        EXPECT_EQ(announcements, 1);
    }
    EXPECT_EQ(tagNames(existing.id), QStringList{"three"});
    EXPECT_EQ(card(existing.id).columnId, columnId("This Week"));
    EXPECT_FALSE(db.fetchCard(attached.id).has_value());
    EXPECT_FALSE(QFile::exists(folder + "/a.png"));

    // The trigger refuses tag links only, so create_task gets as far as storing the card and its
    // event and then fails. A caller that gets this error must expect the card to exist all the
    // same.
    db.dbQueue().write([](db::Connection& conn) {
        conn.execute("CREATE TRIGGER refuse_tags BEFORE INSERT ON card_tags "
                     "BEGIN SELECT RAISE(ABORT, 'tags refused'); END");
    });
    const auto failed = test::probe(
        handler.callToolAsync("create_task", {{"title", "untagged"}, {"tags", QJsonArray{"four"}}}));
    ASSERT_TRUE(waitUntil([&] { return failed->done; }));
    EXPECT_TRUE(failed->errorText().contains("tags refused")) << failed->errorText().toStdString();
    // The card and its history entry stay, without the tag link.
    const QJsonArray kept = call("find_task_by_title", {{"query", "untagged"}}).value("cards").toArray();
    // The search text is the longer title on purpose: "tagged" from the first case doesn't contain
    // "untagged", so one match is exact.
    ASSERT_EQ(kept.size(), 1);
    const QString id = kept.first().toObject().value("id").toString();
    EXPECT_TRUE(tagNames(id).isEmpty());
    EXPECT_EQ(events(id), QStringList{"created claude -"});
}

// The text of a tool call's answer.
QString answerText(const RawResponse& response) {
    // A missing key or an empty array gives an undefined value in Qt's JSON classes, so an answer
    // of another shape yields empty text here and fails the caller's check.
    const QJsonArray content = response.json().value("result").toObject().value("content").toArray();
    return content.at(0).toObject().value("text").toString();
}

// Through the server, a board tool is answered without the GUI thread: here
// that thread turns no event loop until the answer is in. Calls still run in
// order: the next one, made with the event loop running, sees the card.
TEST_F(TaskToolsTest, TheServerAnswersDatabaseToolsWithoutTheGuiThread) {
    // This server owns a handler of its own, separate from the fixture's, but on the same
    // database, so the fixture's helpers see what it writes. Port 0 lets the system pick a free
    // one, which is asked for after the start.
    LocalMCPServer server(std::make_unique<MCPToolHandler>(&db, &folders), 0, kToken);
    server.start();
    const quint16 port = server.actualPort();
    QByteArray received;
    bool closed = false;
    // The blocking socket calls need no event loop, and the main thread sits in join() meanwhile.
    // If the answer needed that thread, the client would run into its 5 second limit and the
    // status check would fail.
    std::thread client([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return;
        socket.write(rpcRequest(port,
                                R"({"jsonrpc":"2.0","id":7,"method":"tools/call",)"
                                R"("params":{"name":"create_task","arguments":{"title":"over the wire"}}})"));
        socket.waitForBytesWritten(5000);
        // Reads until the server closes the connection or nothing arrives for 5 seconds. The read
        // after the loop picks up what was still buffered when the connection closed.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            received += socket.readAll();
        received += socket.readAll();
        closed = socket.state() != QAbstractSocket::ConnectedState;
    });
    client.join();
    const RawResponse created = parseResponse(received, closed);
    ASSERT_EQ(created.status, 200) << received.toStdString();
    EXPECT_EQ(created.json().value("id"), QJsonValue(7));
    // The tool's result is itself JSON, carried as text inside the RPC answer, so it is parsed a
    // second time.
    const QString id = QJsonDocument::fromJson(answerText(created).toUtf8()).object().value("id").toString();
    EXPECT_EQ(card(id).title, "over the wire");

    // This request leaves out the "jsonrpc" member and is answered all the same.
    const RawResponse found =
        exchange(port, rpcRequest(port, R"({"id":8,"method":"tools/call","params":)"
                                        R"({"name":"find_task_by_title","arguments":{"query":"wire"}}})"));
    EXPECT_TRUE(answerText(found).contains(id)) << answerText(found).toStdString();
}

} // namespace
