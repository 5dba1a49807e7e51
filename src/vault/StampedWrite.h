#pragma once

#include "vault/FileStamp.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

// Replaces a note's content as a whole, never over a version the writer has
// not seen: the bytes go to a temporary file beside it, flushed, which takes
// the name only while the note is still the version expected. The editor's
// saves and the tools' rewrites all write through here, so each sees the
// others' writes, and any other program's, as changes.
class StampedWrite {
public:
    // The file was not the version expected when the write was to take its
    // place: someone wrote, moved or made it since. Nothing was replaced.
    class ChangedMeanwhile : public Error {
    public:
        ChangedMeanwhile(const QString& path, FileStamp found);
        // What stood there instead (a missing file does not exist).
        const FileStamp& found() const { return m_found; }

    private:
        FileStamp m_found;
    };

    StampedWrite() = delete;

    // Puts `bytes` at `path`; a symbolic link keeps pointing at the file it
    // names, and the file keeps its permissions. With `expected`, only while
    // the file is that version (one that does not exist: while no file
    // stands there), else throws ChangedMeanwhile. A folder that takes no
    // new file has a writable file written where it stands. A
    // write-protected file is refused. Other failures throw
    // SafeFileWriter::Failure naming the file. Returns the stamp of what it
    // wrote, read before it took the name: a write right after it differs.
    static FileStamp replace(const QString& path, const QByteArray& bytes,
                             const std::optional<FileStamp>& expected = std::nullopt);

    // The permissions let the program write the file: its mode has a write
    // bit and the system grants it (a 0444 file counts as protected even
    // for a user who could write it all the same).
    static bool isWritable(const QString& path);

    // Lets a test put another writer into a write's gaps: just before the
    // written file takes the name (its check still to come), and just
    // after. Set before the writes run, cleared after.
    enum class Moment : quint8 { beforePublish, afterPublish };
    using Hook = std::function<void(Moment moment, const QString& path)>;
    static void setHookForTesting(Hook hook);
};

} // namespace vantle
