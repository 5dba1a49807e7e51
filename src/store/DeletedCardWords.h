#pragma once

#include <QString>

#include <optional>

namespace vantle {

class BoardStore;

// Words typed for a card that left the board elsewhere (an agent deleted it
// over the local server): they are kept at once in the notes folder the
// program writes its own notes to, as "<title> (unsaved).md" (the next free
// name when that is taken), and a toast says where. The toast joins the one
// showing, so that words kept for the same card elsewhere stay told.
namespace deletedcardwords {

// The note kept: the card's title as its heading, then `words`.
QString noteOf(const QString& title, const QString& words);

// Writes `note` and tells the person (DeletedCardNews). `subject` names the
// card in the toast ("This card"), `what` the words ("What you typed"). The
// path written, or nothing when it could not be (the toast says why).
std::optional<QString> keep(BoardStore& store, const QString& cardId, const QString& title,
                            const QString& note, const QString& subject, const QString& what);

} // namespace deletedcardwords

} // namespace vantle
