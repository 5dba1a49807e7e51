#pragma once

#include "model/FileEntry.h"

#include <QString>

namespace vantle {

class DatabaseManager;

// The markdown note a capture ends as: "notes/<local date>-<slug>.md" under
// the receiving folder, a small frontmatter, then the title and the text.

// Names the note from the title, else from the first six words of the text
// ("snippet" when those give nothing). The slug is cut to what keeps the file
// name within the file system's 255-byte limit.
QString snippetSlug(const QString& title, const QString& text);
// The local calendar date of `secondsSince1970`, "yyyy-MM-dd".
QString snippetDate(double secondsSince1970);
// The relative path of the note for the n-th attempt: no suffix for 1,
// "-<n>" for 2 to 100.
QString snippetCandidatePath(const QString& date, const QString& slug, int n);
// The first candidate from 1 to 100 that names nothing in the folder, else a
// name with six random hexadecimal digits. Only a guess: the save takes its
// name atomically.
QString snippetFilePath(const QString& folderPath, const QString& date, const QString& slug);
// The note's text: frontmatter, the heading when there is a title, the body,
// a final line break.
QString snippetMarkdown(const QString& title, const QString& body, double secondsSince1970);
// The first non-empty line of the text cut to 60 characters, else "Snippet".
QString snippetTitle(const QString& text);

// Writes the note into `folderPath`/notes (both made when missing) under a
// name no file had, and enters it in the file index. Throws the first error
// met; a created folder stays after a failed write, the written file after a
// failed insert.
FileEntry saveSnippet(const QString& title, const QString& text, const QString& folderPath, DatabaseManager& database,
                      double secondsSince1970);

} // namespace vantle
