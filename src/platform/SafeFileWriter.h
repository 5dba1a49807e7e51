#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace vantle {

// Whole-file writes that never leave a half-written file behind: the bytes go
// to a hidden temporary file in the target's folder, flushed to disk, which
// then takes its name. Publishing a new file never replaces an existing file
// or folder (renameat2 with RENAME_NOREPLACE, or a hard link where the file
// system lacks it); only publishReplacing() replaces, for a file of our own.
class SafeFileWriter {
public:
    // A step that failed, with the system's errno. The description is
    // "Couldn't write <path>: <reason>".
    class Failure : public Error {
    public:
        enum class Step { create, write, publish };

        Failure(Step step, QString path, int systemError);

        Step step() const { return m_step; }
        // The folder for create and write, the name being taken for publish.
        const QString& path() const { return m_path; }
        int systemError() const { return m_systemError; }
        // The system's text for the errno.
        QString reason() const;

    private:
        Step m_step;
        QString m_path;
        int m_systemError;
    };

    // Writes `bytes` into a new temporary file in `directory`, created with
    // `mode` less the umask and never widened afterwards. Throws Failure
    // (create or write, naming the directory).
    SafeFileWriter(const QString& directory, const QByteArray& bytes, mode_t mode = 0666);
    // Removes the temporary file unless it took a name.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Gives the file the name `path` unless that name is taken; returns
    // whether it did. Other failures throw Failure (publish).
    bool publishNew(const QString& path);
    // Gives the file the name pathFor(n) for the first n from `first` to
    // `last` whose name is free, and returns that n. When all are taken it
    // throws Failure (publish, EEXIST, naming the last).
    qint64 publishUnderFreeName(qint64 first, qint64 last, const std::function<QString(qint64)>& pathFor);
    // Gives the file the name `path`, replacing whatever file is there.
    // Throws Failure (publish).
    void publishReplacing(const QString& path);
    // Swaps the temporary file with the existing file at `path` in one
    // step: the temporary path then holds what stood at `path` (removed
    // with the writer unless swapped back). False when the file system
    // cannot swap (the caller renames instead); a name that is not there
    // throws Failure (publish, ENOENT).
    bool exchangeWith(const QString& path);
    // Undoes exchangeWith: the file that stood at `path` takes it back.
    void exchangeBack(const QString& path);
    // The temporary file's path until it takes a name.
    QString temporaryPath() const;
    // Whether a file name is that of such a temporary file: one left behind
    // by a write that never ended (the program killed before it took a name).
    static bool isTemporaryName(const QString& fileName);

    // Creates `path`; returns false, writing nothing, when the name is taken.
    // Every Failure names `path`.
    static bool createNew(const QString& path, const QByteArray& bytes);
    // Puts the bytes at `path`, replacing whatever file is there; the new
    // file is created with `mode` as above. Every Failure names `path`.
    static void replace(const QString& path, const QByteArray& bytes, mode_t mode = 0666);

    // Writes the bytes over the existing file at `path` where it stands: no
    // new file, so not atomic; only for a folder that takes no new file.
    // Every Failure (write) names `path`. `written`, when given, is the
    // file as this write left it, read before it is closed.
    static void overwrite(const QString& path, const QByteArray& bytes, struct stat* written = nullptr);

private:
    QByteArray m_temp; // empty once published
};

} // namespace vantle
