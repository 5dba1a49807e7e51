// The seven tools that change cards. They write through DatabaseManager
// only; the board learns of their changes from its database observation.
// Agent writes queue nothing for sync.

#include "MCPToolHandler.h"

#include "ToolArguments.h"
#include "ToolError.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {

// The priority a valid "priority" string names.
std::optional<Priority> priorityArgument(const QJsonObject& arguments) {
    // A missing value, a non-string and unknown text all come back as nullopt. A caller that must
    // tell them apart has to look at the arguments itself, as validatePriority does.
    const std::optional<QString> text = toolargs::optionalString(arguments, "priority");
    return text ? fromString<Priority>(*text) : std::nullopt;
}

} // namespace

// Refuses only a string that names no priority: "urgent" throws, while null or 3 passes and later
// counts as no priority. The tools call this before their first write, so a refused value changes
// nothing.
void MCPToolHandler::validatePriority(const QJsonObject& arguments) {
    if (arguments.value("priority").isString() && !priorityArgument(arguments))
        throw ToolError::invalidArgument(QStringLiteral("priority must be one of: high, medium, low"));
}

// Replaces the card's whole tag list. The order of `names` becomes the position, so two tags get 0
// and 1, and an empty list just removes what was there. Deleting and inserting inside one write
// keeps other readers from seeing the card half tagged.
void MCPToolHandler::setCardTags(const QString& cardId, const QStringList& names) {
    db->dbQueue().write([&](db::Connection& conn) {
        const QStringList tagIds = DatabaseManager::findOrCreateTagIds(conn, names);
        conn.execute(QStringLiteral("DELETE FROM card_tags WHERE cardId = ?"), {cardId});
        for (qsizetype position = 0; position < tagIds.size(); ++position)
            conn.execute(QStringLiteral("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
                         {cardId, tagIds.at(position), qint64(position)});
    });
}

// Call this after the change it describes. Failures derived from std::exception end here, so a
// tool still reports success when only its history entry could not be written.
void MCPToolHandler::recordEvent(const QString& cardId, CardEvent::Kind kind,
                                 const std::optional<QString>& detail) {
    try {
        db->insertCardEvent(cardId, kind, CardEvent::Actor::claude, detail, Clock::now());
    } catch (const std::exception&) {
        // The change itself is made; a missing history entry does not undo it.
    }
}

// The title, priority and column are checked before the card is inserted, so a refusal there
// leaves no card. Tags come last: if setting them fails, the card and its history entry remain.
QJsonObject MCPToolHandler::createTask(const QJsonObject& arguments) {
    const QString title = requiredString(arguments, "title");
    validatePriority(arguments);

    QString columnId;
    // The default column is used only when no column text is given; a name that was given goes to
    // requiredColumn and never falls back to the default.
    if (const std::optional<QString> column = toolargs::optionalString(arguments, "column")) {
        columnId = requiredColumn(*column).id;
    } else {
        const std::optional<QString> standard = db->firstStandardColumnId();
        if (!standard)
            throw ToolError::notFound(QStringLiteral("No standard column found"));
        columnId = *standard;
    }

    Card card;
    card.id = newUuidString();
    card.columnId = columnId;
    card.title = title;
    card.description = toolargs::optionalString(arguments, "description");
    card.context = toolargs::optionalString(arguments, "context");
    // Places the card at the end: a column with cards at 0, 1 and 2 gives 3. The count has to be
    // taken before the insert, or the new card would count itself.
    card.position = db->countCards(columnId);
    card.source = CardSource::claude;
    card.priority = priorityArgument(arguments);
    card.cardType = CardType::task;
    card.createdAt = Clock::now();
    db->insertCard(card);
    recordEvent(card.id, CardEvent::Kind::created, std::nullopt);

    if (const std::optional<QStringList> tags = toolargs::optionalStringList(arguments, "tags"))
        setCardTags(card.id, *tags);
    return {{"ok", true}, {"id", card.id}};
}

// Loads the card, lays the given fields over it and stores it again, so fields left out keep their
// values. Unlike creating, completing or moving, this records no history entry.
QJsonObject MCPToolHandler::updateTask(const QJsonObject& arguments) {
    const QString id = requiredString(arguments, "id");
    validatePriority(arguments);
    Card card = requiredCard(id);

    // Title, description and context change only when text is given; null leaves them as they are,
    // whereas a null priority clears it.
    if (const std::optional<QString> title = toolargs::optionalString(arguments, "title"))
        card.title = *title;
    if (const std::optional<QString> description = toolargs::optionalString(arguments, "description"))
        card.description = *description;
    if (const std::optional<QString> context = toolargs::optionalString(arguments, "context"))
        card.context = *context;
    // Present but not a priority string (null, a number, a boolean) clears it.
    if (arguments.contains("priority"))
        card.priority = priorityArgument(arguments);
    // This stores the card as read above, so the read and the write belong in one transaction.
    // callToolInOneWrite provides it; otherwise another writer's change in between could be
    // overwritten.
    db->updateCard(card);

    // Leaving out "tags" keeps the present tags, while an empty array reaches setCardTags and
    // clears them.
    if (const std::optional<QStringList> tags = toolargs::optionalStringList(arguments, "tags"))
        setCardTags(card.id, *tags);
    return {{"ok", true}};
}

QJsonObject MCPToolHandler::completeTask(const QJsonObject& arguments) {
    const QString id = requiredString(arguments, "id");
    // Called for its refusal of an unknown id, before anything is moved.
    requiredCard(id);

    // The first column of type done takes the card. Without such a column the card stays where it
    // is and is only marked done.
    for (const Column& column : db->fetchColumns()) {
        if (column.type == ColumnType::done) {
            db->moveCard(id, column.id, db->countCards(column.id));
            break;
        }
    }
    // Read again because moveCard has changed the stored card; updating a copy taken before the
    // move would put the old column back.
    Card card = requiredCard(id);
    card.isDone = true;
    db->updateCard(card);
    recordEvent(id, CardEvent::Kind::completed, std::nullopt);
    return {{"ok", true}};
}

QJsonObject MCPToolHandler::moveTask(const QJsonObject& arguments) {
    const QString id = requiredString(arguments, "id");
    const QString columnName = requiredString(arguments, "column");
    // The column is checked before the card, so a call with both wrong is told about the column.
    const Column column = requiredColumn(columnName);
    if (column.type == ColumnType::identified)
        throw ToolError::notFound(QStringLiteral("Cannot move tasks to inbox"));
    requiredCard(id);

    db->moveCard(id, column.id, db->countCards(column.id));
    // The history keeps the title of the column that was found, not the text the caller sent.
    recordEvent(id, CardEvent::Kind::moved, column.title);
    return {{"ok", true}};
}

QJsonObject MCPToolHandler::deleteTask(const QJsonObject& arguments) {
    const QString id = requiredString(arguments, "id");
    requiredCard(id);
    // Attachments first: when one cannot be removed the card stays, so no
    // file is left behind without its card.
    for (const CardAttachment& attachment : db->fetchAttachments(id))
        db->removeAttachment(id, attachment.filename);
    db->deleteCard(id);
    return {{"ok", true}};
}

// A call without "due_date" clears the date as well, just as null does. No history entry is
// recorded.
QJsonObject MCPToolHandler::setDueDate(const QJsonObject& arguments) {
    const QString id = requiredString(arguments, "id");
    Card card = requiredCard(id);
    // Stored as given, unvalidated; anything but a string clears it.
    card.dueDate = toolargs::optionalString(arguments, "due_date");
    db->updateCard(card);
    return {{"ok", true}};
}

// Both optional texts get a default because createDecisionCard takes plain strings. That call is
// the tool's only database step, and callToolInOneWrite runs it without an outer transaction.
QJsonObject MCPToolHandler::saveDecision(const QJsonObject& arguments) {
    const QString title = requiredString(arguments, "title");
    const QString description = toolargs::optionalString(arguments, "description").value_or(QStringLiteral(""));
    const QString area = toolargs::optionalString(arguments, "area").value_or(QStringLiteral(""));
    const QString id = db->createDecisionCard(title, description, area);
    return {{"ok", true}, {"id", id}};
}

} // namespace vantle
