#pragma once

#include "GranolaMeetingArtifact.h"

#include "model/FileEntry.h"

#include <QString>

namespace vantle {

class DatabaseManager;

// The markdown file of one meeting under "meetings" in a notes folder:
// "<yyyy-MM-dd in UTC>-<meeting id>-<slug of the title>.md", holding a
// frontmatter block that marks it as a Granola transcript, then the title,
// the summary and the transcript.
class MeetingTranscriptFile {
public:
    // The file name. The meeting id is made one safe path component: "/",
    // "\" and control characters become "-".
    static QString fileName(const GranolaMeetingArtifact& meeting);
    // The file's text. Line breaks in the frontmatter values become blanks,
    // so no value can end the block or add an entry to it.
    static QString text(const GranolaMeetingArtifact& meeting);

    // Writes the file into `folderPath`/meetings (created when missing) and
    // enters it in the file index, returning the index entry as stored. A
    // file of that name is replaced only while it still holds the text we
    // wrote (its hash is the indexed contentHash); a file the user changed,
    // or one we did not write, is kept and its entry returned. Throws the
    // file system's error (Error) or the database's.
    static FileEntry write(const GranolaMeetingArtifact& meeting, const QString& folderPath, DatabaseManager& db);
};

} // namespace vantle
