#pragma once

#include <QList>
#include <QString>

namespace vantle {

class FolderManager;

// What another writer (an agent's tool) stored in a card's text field and
// the person's own text then replaced, because they left the card without
// choosing between the two: kept in the notes folder beside the other kept
// copies, as "<title> (unsaved).md" (the next free name when that is taken),
// saying what it holds, so that nobody's words go unseen.
namespace replacedcardtext {

struct Replaced {
    QString field; // as a sentence names it: "title", "description"
    QString text;
};

// The note: the card's title as its heading, then each replaced text under
// a line that says what it was.
QString noteOf(const QString& title, const QList<Replaced>& replaced);

// Writes the note for the card titled `title` in the first registered
// folder's notes (else the home folder). The path written; throws
// SafeFileWriter::Failure.
QString keep(const FolderManager& folders, const QString& title, const QList<Replaced>& replaced);

// "title", "description", "title and description".
QString fieldsOf(const QList<Replaced>& replaced);

} // namespace replacedcardtext

} // namespace vantle
