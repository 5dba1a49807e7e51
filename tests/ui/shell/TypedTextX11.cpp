// The built program driven by one stream of real X keys where a text the
// program kept, or a command's Return, meets the next words: what is stored
// is what was typed, no kept words are glued onto new ones, and nothing
// opens that the person never chose.
#include "AtspiProgram.h"

#include "support/ProgramMcp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

// Drives the running program with xdotool keys and clicks, one scenario per enum value, and then
// reads back what was stored. SetUp writes a note and registers its folder before startOnBoard
// launches the program and waits for its local server, which the card helpers need. Results come
// from four places: the server's card list, the note on disk, the drafts file and the
// accessibility tree. Checks that something is absent come after a wait for something that must
// appear, or after a pause, so that they do not pass merely by being early.
enum class Typed { keptNewCardTitle, tagSearchOfAnotherCard, filesAfterANewCardsReturn, wordsAfterATitlesReturn };

// `name` ends up in the test's own name, so it has to be unique and made of letters, digits or
// underscores.
struct TypedCase {
    const char* name;
    Typed typed;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside TypedCase;
// without it a failure prints raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kNote = QStringLiteral("# alpha\n\nThe alpha note.\n");

class TypedText : public AtspiProgram, public ::testing::WithParamInterface<TypedCase> {
protected:
    void SetUp() override {
        AtspiProgram::SetUp();
        // A skip or a failed ASSERT in the base returns only from the base's SetUp, so it is
        // checked again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        vault = AppPaths::homeDir() + "/Notes";
        ASSERT_TRUE(QDir().mkpath(vault));
        QFile note(notePath());
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(kNote.toUtf8());
        note.close();
        registerVault(vault);
    }

    QString notePath() const { return vault + "/alpha.md"; }

    void startOnBoard() {
        start(true);
        ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
        // The button can show before the server answers. A reply with a "cards" key is enough,
        // even if the list in it is empty.
        ASSERT_TRUE(waitUntil(
            [&] {
                ProgramMcp mcp(mcpPort);
                return QJsonDocument::fromJson(mcp.callTool("list_tasks").toUtf8()).object().contains("cards");
            },
            30000))
            << "no local server\n"
            << log();
        spin(800);
    }
    // The keys under test, as one stream of X events.
    static void stream(const QStringList& keys) {
        // One xdotool call sends the whole list with 4 ms between keys, so the program gets no
        // pause to settle between a Return and the letter after it.
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "4"} + keys));
    }
    bool clickOn(const QString& name) {
        // `node` points into this vector, so the vector has to outlive its use.
        const std::vector<Node> nodes = walk();
        const Node* node = find(nodes, name);
        if (!node || node->rect.isEmpty())
            return false;
        const QPoint at = node->rect.center();
        // The pause lets the program handle the pointer's arrival before the button goes down.
        return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1"});
    }

    QJsonArray tasks() {
        // With no port yet the list is empty, so a caller that polls simply tries again.
        if (!mcpPort)
            return {};
        ProgramMcp mcp(mcpPort);
        return QJsonDocument::fromJson(mcp.callTool("list_tasks").toUtf8()).object().value("cards").toArray();
    }
    QStringList titles() {
        QStringList all;
        for (const QJsonValue& card : tasks())
            all << card.toObject().value("title").toString();
        return all;
    }
    // Returns the first card with exactly this title, or an empty object if there is none; a
    // caller can test for "id" to tell the two apart.
    QJsonObject task(const QString& title) {
        for (const QJsonValue& card : tasks())
            if (card.toObject().value("title").toString() == title)
                return card.toObject();
        return {};
    }
    static QStringList tagsOf(const QJsonObject& card) {
        QStringList names;
        // A tag may come as a plain string or as an object with a name; both give the name.
        for (const QJsonValue& tag : card.value("tags").toArray())
            names << (tag.isString() ? tag.toString() : tag.toObject().value("name").toString());
        return names;
    }
    void createCards(const QStringList& titles) {
        ProgramMcp mcp(mcpPort);
        for (const QString& title : titles)
            mcp.callTool("create_task", {{"title", title}, {"column", "This Week"}});
        // The server's answer does not show that the board has drawn the cards, and the tests go
        // on to press them there.
        for (const QString& title : titles)
            ASSERT_TRUE(waitFor(title, ATSPI_ROLE_LIST_ITEM)) << title.toStdString();
    }
    static QString fieldDrafts() { return fileText(AppPaths::dataDir() + "/field-drafts.json"); }

    QString vault;
};

TEST_P(TypedText, WhatIsStoredIsWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(startOnBoard());
    switch (GetParam().typed) {
    case Typed::keptNewCardTitle: {
        // A title typed and never added, kept through a crash; the next
        // composer shows it selected, and the new title replaces it.
        stream(QStringList{"ctrl+n"} + keyNames("First idea"));
        // The draft has to be on disk before the kill, or there would be nothing to restore.
        ASSERT_TRUE(waitUntil([&] { return fieldDrafts().contains("First idea"); }, 20000)) << fieldDrafts().toStdString();
        // kill() gives the program no chance to save on its way out, so only what was already
        // written survives.
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10000));
        ASSERT_NO_FATAL_FAILURE(startOnBoard());
        stream(QStringList{"ctrl+n"} + keyNames("Second idea") + QStringList{"Return"});
        // This matches a whole title, while the filter below matches part of one: a glued "First
        // ideaSecond idea" would fail both.
        EXPECT_TRUE(waitUntil([&] { return titles().contains("Second idea"); }, 20000))
            << titles().join(" | ").toStdString();
        EXPECT_TRUE(titles().filter("First idea").isEmpty()) << titles().join(" | ").toStdString();
        break;
    }
    case Typed::tagSearchOfAnotherCard: {
        // One card's tag search, left by a click outside, is not another's.
        ASSERT_NO_FATAL_FAILURE(createCards({"Card A", "Card B"}));
        ASSERT_TRUE(press("Card A"));
        ASSERT_TRUE(waitFor("Card title"));
        spin(600);
        ASSERT_TRUE(press("Add tag"));
        spin(1000);
        ASSERT_TRUE(xdotool({"type", "--delay", "40", "proj"}));
        ASSERT_TRUE(waitUntil([&] { return fieldDrafts().contains("proj"); }, 20000)) << fieldDrafts().toStdString();
        // Outside the popover, on the board: card A keeps its search.
        ASSERT_TRUE(clickOn("Card A"));
        spin(1500);
        EXPECT_TRUE(fieldDrafts().contains("proj")) << fieldDrafts().toStdString();
        ASSERT_TRUE(press("Card B"));
        // The field "Card title" is already there for card A, so its text, not its presence, tells
        // that card B has opened.
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<Node> nodes = walk();
            const Node* title = find(nodes, "Card title");
            return title && textOf(title->handle.get()) == "Card B";
        }));
        ASSERT_TRUE(press("Add tag"));
        spin(1000);
        stream(keyNames("urgent") + QStringList{"Return"});
        // Waits for any tag and compares afterwards, so a glued "projurgent" shows up in the
        // failure instead of as a timeout.
        EXPECT_TRUE(waitUntil([&] { return !tagsOf(task("Card B")).isEmpty(); }, 20000));
        EXPECT_EQ(tagsOf(task("Card B")), QStringList{"urgent"});
        EXPECT_EQ(tagsOf(task("Card A")), QStringList{});
        spin(1500); // the drafts' write
        EXPECT_TRUE(fieldDrafts().contains("proj")) << "card A's search went with card B's tag";
        break;
    }
    case Typed::filesAfterANewCardsReturn: {
        // Words in a note, a card added from the Board, and back to the
        // note: the second words are the note's, not the composer's.
        ASSERT_TRUE(press("Files"));
        ASSERT_TRUE(waitFor("Search files")) << log();
        ASSERT_TRUE(key("ctrl+f"));
        ASSERT_TRUE(xdotool({"type", "--delay", "40", "alpha"}));
        ASSERT_TRUE(waitFor("alpha", ATSPI_ROLE_LIST_ITEM)) << log();
        ASSERT_TRUE(key("Down"));
        ASSERT_TRUE(key("Return"));
        spin(1500);
        stream(keyNames("one ") + QStringList{"ctrl+1", "ctrl+n"} + keyNames("Idea") +
               QStringList{"Return", "ctrl+2"} + keyNames("two "));
        // The first words go in at the note's start and the second must carry on from the same
        // caret: "one " and "two " before "# alpha".
        const QString wanted = "one two " + kNote;
        EXPECT_TRUE(waitUntil([&] { return fileText(notePath()) == wanted; }, 20000))
            << fileText(notePath()).toStdString();
        EXPECT_TRUE(waitUntil([&] { return titles().contains("Idea"); }, 20000)) << titles().join(" | ").toStdString();
        spin(1500); // the drafts' write
        // Had the composer taken the second words, they would be in its draft or, once added, in a
        // card's title; both are checked.
        EXPECT_FALSE(fieldDrafts().contains("two")) << fieldDrafts().toStdString();
        EXPECT_TRUE(titles().filter("two").isEmpty()) << titles().join(" | ").toStdString();
        break;
    }
    case Typed::wordsAfterATitlesReturn: {
        // Return ends the title's editing; the words after it reach no
        // button ("Attach a file" would open its window).
        ASSERT_NO_FATAL_FAILURE(createCards({"Card A"}));
        ASSERT_TRUE(press("Card A"));
        ASSERT_TRUE(waitFor("Card title"));
        spin(600);
        ASSERT_TRUE(clickOn("Card title"));
        spin(600);
        // The space in "words here" matters: it would press a button that had taken the focus
        // after Return.
        stream(keyNames(" more") + QStringList{"Return"} + keyNames("words here"));
        // "Card A" plus " more" has to be stored under exactly that title, which also shows that
        // Return ended the editing with the text kept.
        EXPECT_TRUE(waitUntil([&] { return task("Card A more").contains("id"); }, 20000))
            << titles().join(" | ").toStdString();
        spin(1500);
        EXPECT_TRUE(titles().filter("words").isEmpty()) << titles().join(" | ").toStdString();
        // The description is another place where the stray words could have landed.
        EXPECT_TRUE(task("Card A more").value("description").toString().isEmpty());
        EXPECT_TRUE(shows("Card title")) << "the inspector left";
        // Walks the whole tree, so a dialog with any title is caught.
        for (const Node& node : walk())
            EXPECT_NE(node.role, ATSPI_ROLE_DIALOG) << node.describe().toStdString() << " opened";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedText,
                         ::testing::Values(TypedCase{"AKeptNewCardTitleAfterARestart", Typed::keptNewCardTitle},
                                           TypedCase{"ATagSearchOnAnotherCard", Typed::tagSearchOfAnotherCard},
                                           TypedCase{"FilesAfterANewCardsReturn", Typed::filesAfterANewCardsReturn},
                                           TypedCase{"WordsAfterATitlesReturn", Typed::wordsAfterATitlesReturn}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantle
