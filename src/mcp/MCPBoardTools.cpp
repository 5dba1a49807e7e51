// The six tools that read the board, and the card and column lookups the
// writing tools share with them.

#include "MCPToolHandler.h"

#include "CardDictionaries.h"
#include "ToolArguments.h"
#include "ToolError.h"

#include "model/DatabaseManager.h"
#include "platform/Text.h"

#include <QLocale>

#include <algorithm>

namespace vantle {

namespace {

constexpr qint64 defaultListLimit = 50;
// The title search ends at the fifth match, so five results can mean that there are more.
constexpr qsizetype titleMatchLimit = 5;

// Puts the id in the text as well, as in "- [c1] Buy milk", so that a client reading only the text
// can pass it on to the tools that need an id.
QString taskLine(const Card& card) { return "- [" + card.id + "] " + card.title; }

QString taskLines(const QList<Card>& cards) {
    QStringList lines;
    lines.reserve(cards.size());
    for (const Card& card : cards)
        lines.append(taskLine(card));
    return lines.join(u'\n');
}

QJsonArray taskSummaries(const QList<Card>& cards) {
    QJsonArray summaries;
    for (const Card& card : cards)
        summaries.append(taskSummary(card));
    return summaries;
}

// Changes the caller's list in place, so it has to run before the text and the summaries are built
// from that list.
void dropDone(QList<Card>& cards) {
    cards.removeIf([](const Card& card) { return card.isDone; });
}

// Empty for other columns, so callers append it without a check.
QString inboxMark(const Column& column) {
    return column.type == ColumnType::identified ? QStringLiteral(" [inbox]") : QString();
}

} // namespace

// Turns a missing card into a ToolError, so callers can use the result without testing it.
Card MCPToolHandler::requiredCard(const QString& id) const {
    std::optional<Card> card = db->fetchCard(id);
    if (!card)
        throw ToolError::notFound("Card " + id);
    return std::move(*card);
}

Column MCPToolHandler::requiredColumn(const QString& name) const {
    const QString wanted = name.toLower();
    for (const Column& column : db->fetchColumns()) {
        if (column.title.toLower() == wanted)
            return column;
    }
    throw ToolError::notFound("Column '" + name + "'");
}

QJsonObject MCPToolHandler::listTasks(const QJsonObject& arguments) {
    const bool includeDone = toolargs::optionalBool(arguments, "include_done").value_or(false);
    // A negative limit returns nothing, like 0.
    const qint64 limit = std::max<qint64>(0, toolargs::optionalInteger(arguments, "limit").value_or(defaultListLimit));

    // Stays empty when no column is named. An unknown name throws in requiredColumn(), before any
    // card is read.
    std::optional<QString> columnId;
    if (const std::optional<QString> column = toolargs::optionalString(arguments, "column"))
        columnId = requiredColumn(*column).id;
    // Only the cards returned are read; the rest are counted.
    const DatabaseManager::CardPage page = db->fetchCardPage(columnId, includeDone, limit);

    // A limit of 0 or below ends here too, without a total.
    if (page.cards.isEmpty())
        return {{"text", "No tasks found."}, {"cards", QJsonArray()}};
    QJsonObject result{{"text", taskLines(page.cards)}, {"cards", taskSummaries(page.cards)}};
    // The two keys appear only when cards were left out: with a limit of 50, a total of 120 adds
    // them and a total of 50 does not.
    if (limit < page.total) {
        result.insert("hasMore", true);
        result.insert("total", page.total);
    }
    return result;
}

// Builds two views in one pass: the text groups the cards under a heading per column, while
// "cards" is one flat list in the same order.
QJsonObject MCPToolHandler::getBoardSummary(const QJsonObject& arguments) {
    const bool includeDone = toolargs::optionalBool(arguments, "include_done").value_or(false);
    QStringList sections;
    QJsonArray summaries;
    for (const Column& column : db->fetchColumns()) {
        QList<Card> cards = db->fetchCards(column.id);
        if (!includeDone)
            dropDone(cards);
        // Shown as well for a column whose cards are all done, unless done cards were asked for.
        const QString body = cards.isEmpty() ? QStringLiteral("_empty_") : taskLines(cards);
        sections.append("## " + column.title + inboxMark(column) + u'\n' + body);
        for (const Card& card : cards)
            summaries.append(taskSummary(card));
    }
    return {{"text", sections.join(QStringLiteral("\n\n"))}, {"cards", summaries}};
}

// Looks for the query anywhere in a title and does not filter out done cards. The matches keep the
// order of fetchAllCards().
QJsonObject MCPToolHandler::findTaskByTitle(const QJsonObject& arguments) {
    const QString query = requiredString(arguments, "query");
    // Upper-cased by the user's locale first (the Turkish dotted and dotless
    // i, ß as SS), then folded.
    const QLocale locale;
    // Both sides must go through the same folding to compare equal: "Straße" becomes "STRASSE" and
    // then "strasse", so the query "strasse" finds it.
    const auto folded = [&locale](const QString& text) { return locale.toUpper(text).toCaseFolded(); };
    const QString foldedQuery = folded(query);
    QList<Card> matches;
    for (Card& card : db->fetchAllCards()) {
        if (folded(card.title).contains(foldedQuery)) {
            // The card is moved out of the fetched list, which nothing reads again, so its title
            // has to be tested before this.
            matches.append(std::move(card));
            if (matches.size() == titleMatchLimit)
                break;
        }
    }
    if (matches.isEmpty())
        return {{"text", "No tasks matching '" + query + "'."}, {"cards", QJsonArray()}};
    QJsonArray cards;
    for (const Card& card : matches)
        cards.append(fullCardDictionary(card));
    return {{"text", taskLines(matches)}, {"cards", cards}};
}

// Writes a line for each optional field that is set, and the done state in either case. The test
// is for presence, so a description that is set but empty still gets its label.
QJsonObject MCPToolHandler::getTaskContext(const QJsonObject& arguments) {
    const Card card = requiredCard(requiredString(arguments, "id"));
    QStringList lines{"# " + card.title};
    if (card.description)
        lines.append("**Description:** " + *card.description);
    if (card.context)
        lines.append("**Context:** " + *card.context);
    if (card.dueDate)
        lines.append("**Due:** " + *card.dueDate);
    if (card.priority)
        lines.append("**Priority:** " + toString(*card.priority));
    lines.append(card.isDone ? QStringLiteral("**Done:** true") : QStringLiteral("**Done:** false"));
    if (card.source)
        lines.append("**Source:** " + toString(*card.source));

    const QList<FileEntry> files = db->fetchLinkedFiles(card.id);
    if (!files.isEmpty()) {
        // The leading line break, added to the one from join(), leaves a blank line above the
        // heading.
        lines.append(QStringLiteral("\n## Files"));
        for (const FileEntry& file : files)
            lines.append("- " + file.title + " (" + file.relativePath + ") [id: " + file.id + "]");
    }
    return {{"text", lines.join(u'\n')}, {"card", fullCardDictionary(card)}};
}

// The inbox mark is for reading only: requiredColumn() compares whole titles, so a name passed
// back has to go without it.
QJsonObject MCPToolHandler::listColumns(const QJsonObject&) {
    QStringList lines;
    for (const Column& column : db->fetchColumns())
        lines.append("- " + column.title + inboxMark(column));
    return {{"text", lines.join(u'\n')}};
}

// Takes each tag with its counts from a single query. The counts are subqueries because joining
// both link tables would multiply them: a tag on 3 cards and 2 files would yield 6 rows. A tag in
// no use is still listed, with zeros.
QJsonObject MCPToolHandler::listTags(const QJsonObject&) {
    QStringList lines;
    QJsonArray tags;
    // The callbacks fill the lists by reference, so this relies on read() returning only after
    // they have run.
    db->dbQueue().read([&](db::Connection& conn) {
        conn.forEach(QStringLiteral(
                         "SELECT tags.id, tags.name, tags.color,\n"
                         "       (SELECT COUNT(*) FROM card_tags WHERE card_tags.tagId = tags.id) AS cardCount,\n"
                         "       (SELECT COUNT(*) FROM file_tags WHERE file_tags.tagId = tags.id) AS fileCount\n"
                         "FROM tags\n"
                         "ORDER BY LOWER(tags.name) ASC"),
                     {}, [&](const db::Row& row) {
                         const QString name = row.text("name");
                         const qint64 cardCount = row.integer("cardCount");
                         const qint64 fileCount = row.integer("fileCount");
                         // "usageCount" repeats the card count and leaves files out: 3 cards and 2
                         // files give 3.
                         tags.append(QJsonObject{{"id", row.text("id")},
                                                 {"name", name},
                                                 {"color", row.text("color")},
                                                 {"cardCount", cardCount},
                                                 {"fileCount", fileCount},
                                                 {"usageCount", cardCount}});
                         // All three values go into one arg() call, which replaces the markers in
                         // a single pass. With chained calls, a tag named "%2" would be taken for
                         // a marker.
                         lines.append(QStringLiteral("- %1 (%2 cards, %3 files)")
                                          .arg(name, QString::number(cardCount), QString::number(fileCount)));
                     });
    });
    return {{"text", lines.isEmpty() ? QStringLiteral("No tags.") : lines.join(u'\n')}, {"tags", tags}};
}

} // namespace vantle
