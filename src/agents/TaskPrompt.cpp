/*
 * Builds the prompt as a list of sections, each fixed text or a heading with the card's text under
 * it, and joins them at the end. Sections without content are never added, so no heading stands
 * alone.
 */
#include "TaskPrompt.h"

#include <QStringList>

namespace vantle {

QString buildTaskPrompt(const Card& card) {
    QStringList parts;
    parts.append(QStringLiteral("Work on this Kanban task from my vantle board."));
    parts.append(QStringLiteral("# Task\n") + card.title);
    // Kept as written: even a description of blanks is the user's text.
    if (card.description && !card.description->isEmpty())
        parts.append(QStringLiteral("# Description\n") + *card.description);
    // Same rule as for the description: an absent or empty context drops the section with its
    // heading, while one of blanks is kept.
    if (card.context && !card.context->isEmpty())
        parts.append(QStringLiteral("# Context\n") + *card.context);
    parts.append(QStringLiteral(
        "# Before anything leaves this machine\n"
        "If the task involves sending, posting, publishing, messaging or otherwise doing something other "
        "people "
        "will see \u2014 Slack, email, social posts, external APIs, pushing code \u2014 show me the exact "
        "content "
        "first and wait for my reply in this conversation. Do not treat a tool permission as approval of the "
        "content, and do not assume silence means yes. Reading, drafting and local work need no "
        "confirmation."));
    parts.append(QStringLiteral("When you're done, summarize what you did in 2-3 sentences."));
    // A blank line goes between sections, none before the first or after the last.
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace vantle
