// The board reading tools on a real board database.

#include "ToolFixture.h"

#include <QDeadlineTimer>

#include <atomic>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// Palette colours the names "Design", "urgent" and "zeta" get.
const QString designColor = QStringLiteral("#14b8a6");
const QString urgentColor = QStringLiteral("#f59e0b");

// Fixture for the tests below. seedBoard fills the board, and the helpers after it build the JSON
// those cards should give, so a change to the seed has to be matched there and in the literal
// texts of the tests.
class BoardToolsTest : public ToolFixture {
protected:
    // This Week: C001 "Write spec" (high, due, two tags), C002 "Review PR".
    // In Progress: C003 "Fix bug" with every optional field and a linked file.
    // Done: C004 "Ship v1", done. An unused tag "zeta".
    void seedBoard() {
        // Order matters: the tests name cards by literal id, and the ids follow the order of the
        // addCard calls, C001 here to C004 at the end. A card added in between would shift the
        // later ones.
        Card spec = addCard("Write spec", "This Week");
        spec.priority = Priority::high;
        spec.dueDate = "2026-05-01";
        // addCard has already stored the card, so the fields set on the returned copy reach the
        // database only through this update.
        db.updateCard(spec);
        addCard("Review PR", "This Week");
        Card bug = addCard("Fix bug", "In Progress");
        bug.description = "Crash on save";
        bug.context = "seen in logs";
        bug.contextSnippet = "snip";
        bug.source = CardSource::granola;
        bug.sourceId = "m-1";
        bug.sourceMeetingTitle = "Standup";
        bug.topicKey = "bugs";
        bug.cardType = CardType::task;
        bug.confidence = 0.75;
        db.updateCard(bug);
        addCard("Ship v1", "Done", true);

        // The ids come back in the order of the names, so tagIds[0] is Design and tagIds[1] is
        // urgent. The id of zeta is not used, which leaves that tag without cards.
        const QStringList tagIds = db.findOrCreateTagIds({"Design", "urgent", "zeta"});
        // The position column fixes the order of a card's tags: Design at 0 and urgent at 1, the
        // order designAndUrgent expects.
        db.dbQueue().write([&](db::Connection& conn) {
            conn.execute("INSERT INTO card_tags (cardId, tagId, position) VALUES ('C001', ?, 0)", {tagIds[0]});
            conn.execute("INSERT INTO card_tags (cardId, tagId, position) VALUES ('C001', ?, 1)", {tagIds[1]});
        });
        // The file is tagged Design and linked to C003, yet the tests expect C003 to have an empty
        // tags array: a file's tag does not pass to the card it is linked to.
        db.insertFileEntry({"F1", "/vault", "notes/plan.md", "Plan", std::nullopt, 1, 1});
        db.addFileTag("F1", tagIds[0]);
        db.linkFile("C003", "F1", false);
    }

    QJsonArray designAndUrgent() {
        return {QJsonObject{{"name", "Design"}, {"color", designColor}},
                QJsonObject{{"name", "urgent"}, {"color", urgentColor}}};
    }
    // The short form of a card. priority and dueDate appear because C001 has them set;
    // plainSummary, for cards without them, expects the keys to be absent rather than null.
    QJsonObject specSummary() {
        return {{"id", "C001"},    {"title", "Write spec"},       {"columnId", columnId("This Week")},
                {"isDone", false}, {"tags", designAndUrgent()},   {"priority", "high"},
                {"dueDate", "2026-05-01"}};
    }
    // Objects are compared whole, so an extra key fails the test. This is how C003, which has a
    // description, a source and more, is shown to keep them out of its short form.
    QJsonObject plainSummary(const QString& id, const QString& title, const QString& column, bool done = false) {
        return {{"id", id}, {"title", title}, {"columnId", columnId(column)}, {"isDone", done}, {"tags", QJsonArray()}};
    }
};

TEST_F(BoardToolsTest, ListTasksBoardSummaryAndColumnsOnASeededBoard) {
    seedBoard();

    // All columns interleaved by position, then createdAt; done cards left out.
    const QJsonObject tasks = call("list_tasks");
    // C001 and C003 are both at position 0 of their columns and C002 is at position 1 of This
    // Week, so C003 comes between the two cards of This Week.
    EXPECT_EQ(tasks.value("text").toString(), "- [C001] Write spec\n- [C003] Fix bug\n- [C002] Review PR");
    EXPECT_EQ(tasks.value("cards").toArray(),
              (QJsonArray{specSummary(), plainSummary("C003", "Fix bug", "In Progress"),
                          plainSummary("C002", "Review PR", "This Week")}));
    // Both keys belong to a list that was cut. Here they are absent, not false or zero.
    EXPECT_FALSE(tasks.contains("hasMore"));
    EXPECT_FALSE(tasks.contains("total"));

    // The column is found whatever the case of its name. Asking for done cards adds nothing here,
    // since This Week has none.
    const QJsonObject thisWeek = call("list_tasks", {{"column", "this week"}, {"include_done", true}});
    EXPECT_EQ(thisWeek.value("text").toString(), "- [C001] Write spec\n- [C002] Review PR");

    const QJsonObject done = call("list_tasks", {{"column", "Done"}, {"include_done", true}});
    EXPECT_EQ(done.value("cards").toArray(), QJsonArray{plainSummary("C004", "Ship v1", "Done", true)});
    // A non-boolean include_done counts as absent.
    EXPECT_EQ(call("list_tasks", {{"column", "Done"}, {"include_done", "yes"}}),
              (QJsonObject{{"text", "No tasks found."}, {"cards", QJsonArray()}}));

    // The summary goes column by column in board order. Done reads as empty although C004 is in
    // it, because done cards are left out unless asked for.
    const QJsonObject summary = call("get_board_summary");
    EXPECT_EQ(summary.value("text").toString(), "## Inbox [inbox]\n_empty_\n\n"
                                                "## This Week\n- [C001] Write spec\n- [C002] Review PR\n\n"
                                                "## In Progress\n- [C003] Fix bug\n\n"
                                                "## Done\n_empty_");
    // The cards array follows the grouping of the text, so C002 comes before C003, the reverse of
    // list_tasks.
    EXPECT_EQ(summary.value("cards").toArray(),
              (QJsonArray{specSummary(), plainSummary("C002", "Review PR", "This Week"),
                          plainSummary("C003", "Fix bug", "In Progress")}));
    // Done is the last column, so checking the end of the text is enough to see that C004 now
    // replaces the empty mark.
    EXPECT_TRUE(call("get_board_summary", {{"include_done", true}})
                    .value("text")
                    .toString()
                    .endsWith("## Done\n- [C004] Ship v1"));

    EXPECT_EQ(call("list_columns"), (QJsonObject{{"text", "- Inbox [inbox]\n- This Week\n- In Progress\n- Done"}}));
}

TEST_F(BoardToolsTest, TaskContextAndTitleSearchGiveFullCards) {
    seedBoard();
    // The full form of a card: the short form plus its position and the optional fields that are
    // set. C003 has no priority or due date, so neither key may appear.
    const QJsonObject bugCard{{"id", "C003"},
                              {"title", "Fix bug"},
                              {"columnId", columnId("In Progress")},
                              {"position", 0},
                              {"isDone", false},
                              {"tags", QJsonArray()},
                              {"description", "Crash on save"},
                              {"context", "seen in logs"},
                              {"contextSnippet", "snip"},
                              {"source", "granola"},
                              {"sourceId", "m-1"},
                              {"sourceMeetingTitle", "Standup"},
                              {"topicKey", "bugs"},
                              {"cardType", "task"},
                              {"confidence", 0.75}};

    const QJsonObject bug = call("get_task_context", {{"id", "C003"}});
    // The text carries only some of the fields; the snippet, topic key, card type and confidence
    // are found in the card object alone. A linked file is shown by title, path and id.
    EXPECT_EQ(bug.value("text").toString(), "# Fix bug\n"
                                            "**Description:** Crash on save\n"
                                            "**Context:** seen in logs\n"
                                            "**Done:** false\n"
                                            "**Source:** granola\n"
                                            "\n## Files\n"
                                            "- Plan (notes/plan.md) [id: F1]");
    EXPECT_EQ(bug.value("card").toObject(), bugCard);

    const QJsonObject spec = call("get_task_context", {{"id", "C001"}});
    // Fields that are not set leave no line behind, and without linked files there is no Files
    // heading.
    EXPECT_EQ(spec.value("text").toString(), "# Write spec\n**Due:** 2026-05-01\n**Priority:** high\n**Done:** false");
    EXPECT_EQ(spec.value("card").toObject().value("tags").toArray(), designAndUrgent());
    EXPECT_EQ(call("get_task_context", {{"id", "C002"}}).value("text").toString(), "# Review PR\n**Done:** false");

    const QJsonObject found = call("find_task_by_title", {{"query", "FIX"}});
    // A search hit has the same full form as get_task_context gives, not the short one of
    // list_tasks.
    EXPECT_EQ(found, (QJsonObject{{"text", "- [C003] Fix bug"}, {"cards", QJsonArray{bugCard}}}));
    // Done cards are searched too.
    EXPECT_EQ(call("find_task_by_title", {{"query", "ship"}}).value("text").toString(), "- [C004] Ship v1");
    // Finding nothing is a normal result with an empty array, not an error, and the text repeats
    // the query as it was typed.
    EXPECT_EQ(call("find_task_by_title", {{"query", "nothing like it"}}),
              (QJsonObject{{"text", "No tasks matching 'nothing like it'."}, {"cards", QJsonArray()}}));
}

TEST_F(BoardToolsTest, TitleSearchKeepsTheFirstFiveInCardOrder) {
    // Odd numbers go to This Week and even ones to Done, so C001, C003, C005 and C007 take
    // positions 0 to 3 there, and C002, C004 and C006 take 0 to 2 in Done.
    for (int i = 1; i <= 7; ++i)
        addCard("report " + QString::number(i), i % 2 ? "This Week" : "Done", i % 2 == 0);
    const QJsonObject found = call("find_task_by_title", {{"query", "REPORT"}});
    // Positions 0 of both columns first, then 1, and so on.
    EXPECT_EQ(found.value("text").toString(),
              "- [C001] report 1\n- [C002] report 2\n- [C003] report 3\n- [C004] report 4\n- [C005] report 5");
    // All seven titles match. C006, at position 2 like C005 but created later, is the first to be
    // dropped, and C007 at position 3 goes too.
    EXPECT_EQ(found.value("cards").toArray().size(), 5);
    EXPECT_EQ(found.value("cards").toArray().at(1).toObject().value("isDone"), QJsonValue(true));
}

// Case is ignored by the rules of the user's locale: in Turkish the capital
// of "ı" is "I" and the capital of "i" is "İ"; "ß" is "SS" everywhere.
TEST_F(BoardToolsTest, TitleSearchIgnoresCaseByTheUsersLocale) {
    addCard(QString::fromUtf8("KIRMIZI KALEM"), "This Week");
    addCard(QString::fromUtf8("İSTANBUL trip"), "This Week");
    addCard(QString::fromUtf8("Straße fixen"), "This Week");
    struct Case {
        const char* locale;
        const char* query;
        const char* text;
    };
    const char* none = "";
    // The same query can differ by locale: the Turkish capitals of "kirmizi" are "KİRMİZİ", which
    // is not in "KIRMIZI KALEM", while the English ones are "KIRMIZI", which is.
    const Case cases[] = {
        {"tr_TR", "kırmızı", "- [C001] KIRMIZI KALEM"},
        {"tr_TR", "kirmizi", none},
        {"tr_TR", "istanbul", "- [C002] İSTANBUL trip"},
        {"en_US", "kirmizi", "- [C001] KIRMIZI KALEM"},
        {"en_US", "STRASSE", "- [C003] Straße fixen"},
        {"tr_TR", "STRASSE", "- [C003] Straße fixen"},
    };
    // A default-constructed QLocale is the current default, kept here to be put back after the
    // loop.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.query);
        // The default locale is shared by the whole process, and it must be set before the call,
        // which takes no locale argument.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString query = QString::fromUtf8(c.query);
        const QString expected =
            *c.text ? QString::fromUtf8(c.text) : "No tasks matching '" + query + "'.";
        EXPECT_EQ(call("find_task_by_title", {{"query", query}}).value("text").toString(), expected);
    }
    // Without this the last locale would leak into later tests. The loop uses EXPECT, not ASSERT,
    // because a failed ASSERT would return before reaching this line.
    QLocale::setDefault(before);
}

TEST_F(BoardToolsTest, ListTasksLimitHasMoreAndTotal) {
    // Open cards C001 to C060 take positions 0 to 59 of This Week; the done ones after them, C061
    // to C065, take 0 to 4 of Done.
    for (int i = 0; i < 60; ++i)
        addCard("task " + QString::number(i), "This Week");
    for (int i = 0; i < 5; ++i)
        addCard("old " + QString::number(i), "Done", true);

    struct Case {
        const char* name;
        QJsonObject arguments;
        qsizetype cards;
        std::optional<qint64> total; // set when the result is cut
        const char* firstLines = "- [C001] task 0\n- [C002] task 1";
    };
    // total counts what matched before the cut: 60 open cards against the default limit of 50 give
    // 60, and with done cards 65. A limit of exactly 60 cuts nothing, and neither does one far
    // beyond any integer type. A limit of zero or less gives no cards and no hasMore either,
    // although 60 match.
    const Case cases[] = {
        {"default limit", {}, 50, 60},
        {"limit equal to the count", {{"limit", 60}}, 60, std::nullopt},
        {"limit above the count", {{"limit", 1e30}}, 60, std::nullopt},
        // Cards of all columns interleave by position.
        {"done cards count in total", {{"limit", 10}, {"include_done", true}}, 10, 65,
         "- [C001] task 0\n- [C061] old 0\n- [C002] task 1"},
        {"one column, cut", {{"column", "done"}, {"include_done", true}, {"limit", 2}}, 2, 5,
         "- [C061] old 0\n- [C062] old 1"},
        {"fractional limit counts as absent", {{"limit", 2.5}}, 50, 60},
        {"text limit counts as absent", {{"limit", "10"}}, 50, 60},
        {"zero", {{"limit", 0}}, 0, std::nullopt},
        {"negative counts as zero", {{"limit", -3}}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject result = call("list_tasks", c.arguments);
        EXPECT_EQ(result.value("cards").toArray().size(), c.cards);
        // hasMore and total come together or not at all; the branches below check the second half
        // of that rule.
        EXPECT_EQ(result.contains("hasMore"), c.total.has_value());
        if (c.total) {
            EXPECT_EQ(result.value("hasMore"), QJsonValue(true));
            EXPECT_EQ(result.value("total"), QJsonValue(*c.total));
        } else {
            EXPECT_FALSE(result.contains("total"));
        }
        // An empty list caused by the limit reads the same as one where nothing matched.
        if (c.cards == 0)
            EXPECT_EQ(result.value("text").toString(), "No tasks found.");
        else
            EXPECT_TRUE(result.value("text").toString().startsWith(c.firstLines))
                << result.value("text").toString().left(60).toStdString();
    }
}

TEST_F(BoardToolsTest, ListTagsCountsCardsAndFiles) {
    EXPECT_EQ(call("list_tags"), (QJsonObject{{"text", "No tags."}, {"tags", QJsonArray()}}));

    for (int i = 0; i < 3; ++i)
        addCard("card " + QString::number(i), "This Week");
    // The ids follow the order of the names, so ids[1] is Design, the tag put on the three cards
    // and the file below.
    const QStringList ids = db.findOrCreateTagIds({"zeta", "Design"});
    db.dbQueue().write([&](db::Connection& conn) {
        for (const char* card : {"C001", "C002", "C003"})
            conn.execute("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, 0)", {card, ids[1]});
    });
    db.insertFileEntry({"F1", "/vault", "a.md", "A", std::nullopt, 1, 1});
    db.addFileTag("F1", ids[1]);

    const QJsonObject tags = call("list_tags");
    // Design is listed first although zeta was asked for first, and a tag without any use is still
    // listed, with zero counts.
    EXPECT_EQ(tags.value("text").toString(), "- Design (3 cards, 1 files)\n- zeta (0 cards, 0 files)");
    const QJsonObject design = tags.value("tags").toArray().at(0).toObject();
    // usageCount is 3, the same as cardCount: the tagged file raises fileCount but is not added to
    // the usage.
    EXPECT_EQ(design, (QJsonObject{{"id", ids[1]},
                                   {"name", "Design"},
                                   {"color", designColor},
                                   {"cardCount", 3},
                                   {"fileCount", 1},
                                   {"usageCount", 3}}));
}

TEST_F(BoardToolsTest, ErrorTexts) {
    seedBoard();
    struct Case {
        const char* tool;
        QJsonObject arguments;
        const char* error;
    };
    // The rows follow the order of the checks. An absent id is missing, while null is present but
    // of the wrong type. An empty string passes the type check and fails only at the lookup, which
    // leaves a blank at the end of the message. Tool names, unlike column names, must match in
    // case.
    const Case cases[] = {
        {"get_task_context", {}, "Missing required parameter: id"},
        {"get_task_context", {{"id", 5}}, "Invalid argument: id must be String, got number"},
        {"get_task_context", {{"id", QJsonValue::Null}}, "Invalid argument: id must be String, got null"},
        {"get_task_context", {{"id", ""}}, "Not found: Card "},
        {"get_task_context", {{"id", "nope"}}, "Not found: Card nope"},
        {"find_task_by_title", {{"text", "x"}}, "Missing required parameter: query"},
        {"list_tasks", {{"column", "Nope"}}, "Not found: Column 'Nope'"},
        // The lookup ignores case but not blanks.
        {"list_tasks", {{"column", " this week"}}, "Not found: Column ' this week'"},
        {"Get_Task_Context", {{"id", "C001"}}, "Unknown tool: Get_Task_Context"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callError(c.tool, c.arguments), c.error) << c.tool << " " << compact(c.arguments).toStdString();
}

// Read as the server runs them, the board reads see one state of the board:
// a card that another writer keeps moving between two columns shows exactly
// once in every summary, never twice and never missing.
TEST_F(BoardToolsTest, BoardReadsSeeOneStateWhileACardMoves) {
    for (int i = 0; i < 20; ++i) {
        addCard(QStringLiteral("week %1").arg(i), "This Week");
        addCard(QStringLiteral("progress %1").arg(i), "In Progress");
    }
    const Card moving = addCard("moving", "This Week");
    // Both ids are looked up before the thread starts, so the mover does nothing on the database
    // but move the card.
    const QString week = columnId("This Week");
    const QString progress = columnId("In Progress");
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread mover([&] {
        while (!stop) {
            // The card starts in This Week, so move 0 takes it to In Progress, move 1 back, and so
            // on: each move changes the column. Only this thread changes the counter, so its
            // parity cannot shift in between.
            db.moveCard(moving.id, moves % 2 == 0 ? progress : week, 0);
            ++moves;
        }
    });
    QStringList wrong;
    int reads = 0;
    // Until the mover has had plenty of chances to fall between two reads.
    QDeadlineTimer deadline(20000);
    // Both counts must be reached, 400 moves and 200 reads. The deadline ends a run on a slow
    // machine, and three wrong reads are enough to report.
    while ((moves < 400 || reads < 200) && !deadline.hasExpired() && wrong.size() < 3) {
        const QJsonObject summary = handler.callToolInOneWrite("get_board_summary", {});
        ++reads;
        // The id stands in brackets once per card line, so the count is the number of columns
        // showing the card: 2 if it was read before and after a move, 0 if it was missed in both.
        const qsizetype seen = summary.value("text").toString().count("[" + moving.id + "]");
        if (seen != 1)
            wrong << QStringLiteral("read %1 shows the card %2 times").arg(reads).arg(seen);
    }
    // The flag must be set before the join, or the mover would not end. The checks come after it,
    // since destroying a thread that is still joinable ends the program.
    stop = true;
    mover.join();
    // Without this check a run cut short by the deadline could pass with hardly any moves to
    // disturb the reads.
    EXPECT_GE(moves, 400);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
}

} // namespace
