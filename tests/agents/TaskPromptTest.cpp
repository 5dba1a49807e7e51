/*
 * Checks the whole text of the prompt built from a card. The card helper supplies the parts that
 * vary, the fixed block is the same in each case, and the first test measures that block by
 * itself.
 */
#include "agents/TaskPrompt.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The three escaped bytes are one dash in UTF-8, so the text has to go through fromUtf8.
const QString kFixedBlock = QString::fromUtf8(
    "# Before anything leaves this machine\n"
    "If the task involves sending, posting, publishing, messaging or otherwise doing something other people "
    "will "
    "see \xE2\x80\x94 Slack, email, social posts, external APIs, pushing code \xE2\x80\x94 show me the exact "
    "content "
    "first and wait for my reply in this conversation. Do not treat a tool permission as approval of the "
    "content, "
    "and do not assume silence means yes. Reading, drafting and local work need no confirmation.");

Card card(const QString& title, std::optional<QString> description, std::optional<QString> context) {
    Card c;
    c.id = "C1";
    c.title = title;
    c.description = std::move(description);
    c.context = std::move(context);
    // The tag, the due date and the id appear in no expected text, so the exact comparison shows
    // that they stay out of the prompt.
    c.tags = {Tag{}};
    c.dueDate = "2026-01-02";
    return c;
}

TEST(TaskPrompt, FixedBlockIs440Bytes) {
    // The length is counted in UTF-8 bytes, where each dash takes three; in a QString it would be
    // one character.
    const QByteArray prompt = buildTaskPrompt(card("T", std::nullopt, std::nullopt)).toUtf8();
    const qsizetype start = prompt.indexOf("# Before anything leaves this machine");
    const qsizetype end = prompt.indexOf("\n\nWhen you're done");
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    EXPECT_EQ(end - start, 440);
}

TEST(TaskPrompt, JoinsTheCardsPartsWithBlankLines) {
    const QString opening = "Work on this Kanban task from my vantle board.";
    const QString closing = "When you're done, summarize what you did in 2-3 sentences.";
    struct Case {
        Card card;
        QString expected;
    };
    // An absent or empty description or context loses its heading too, but blanks count as text: "
    // " keeps "# Description". The task heading stays even when the title is empty.
    const Case cases[] = {
        {card("Ship it", "Steps:\n1. build", "From the standup"),
         opening +
             "\n\n# Task\nShip it\n\n# Description\nSteps:\n1. build\n\n# Context\nFrom the standup\n\n" +
             kFixedBlock + "\n\n" + closing},
        {card("Ship it", "", std::nullopt),
         opening + "\n\n# Task\nShip it\n\n" + kFixedBlock + "\n\n" + closing},
        {card("Ship it", std::nullopt, "ctx"),
         opening + "\n\n# Task\nShip it\n\n# Context\nctx\n\n" + kFixedBlock + "\n\n" + closing},
        {card("", "  ", ""),
         opening + "\n\n# Task\n\n\n# Description\n  \n\n" + kFixedBlock + "\n\n" + closing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildTaskPrompt(c.card), c.expected) << c.expected.toStdString();
}

} // namespace
