#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantle {

// The temporary files of the program's own file writer that a write cut
// short (the program killed before the file took its name) leaves in a
// notes folder, found at the next start. One whose words are all in a file
// beside it is removed; one that holds words no file there has is kept as
// a copy ("name (unsaved).md") of the file nearest to it, to be told of.
class LeftoverSaves {
public:
    LeftoverSaves() = delete;

    struct Kept {
        QString copy;
        QByteArray bytes; // what the copy holds
    };
    struct Result {
        QStringList removed;
        QList<Kept> kept;
    };

    // Looks through `folders` and their visible subfolders. Only files last
    // changed before `startedAtMs` (milliseconds since 1970) count: later
    // ones may be this run's writes under way. Reads the disk: off the GUI
    // thread.
    static Result tidy(const QStringList& folders, qint64 startedAtMs);

    // When this process started, in milliseconds since 1970, to the
    // second; the current time when that cannot be read.
    static qint64 processStartedAtMs();
};

} // namespace vantle
