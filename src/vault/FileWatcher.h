#pragma once

#include "FileStamp.h"
#include "RegisteredFolder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace vantle {

class DatabaseManager;
class InotifyWatcher;
class SerialQueue;

// Keeps the file index in step with the registered folders: scans a folder
// (FolderIndexer) on that folder's indexing queue, and watches folders for
// changes made behind the program's back.
//
// Not tied to a thread: its state is guarded by its locks, scans run on the
// folders' indexing queues and folder events are read on its own queue
// "vantle.file-watcher". Every part of the program that indexes a folder
// goes through the same per-folder queue, so two scans of one folder never
// run at once, whichever watcher started them.
//
// Watching covers the folder and its subfolders (hidden and ignored ones left
// out, as in the scan): markdown files created, deleted, renamed or written,
// and subfolders created, deleted or renamed. A burst of changes reports once,
// when the folder has been quiet for debounceDelay. A burst made only of the
// program's own saves (recordSelfWrite) is not reported: each file it touched
// still has the stamp the program wrote. Whatever else comes in the same
// burst (another program's write, a rename, a new file) is reported, however
// soon after the save.
class FileWatcher {
public:
    static constexpr const char* queueLabel = "vantle.file-watcher";
    static constexpr const char* indexQueueLabelPrefix = "vantle.file-watcher.index.";
    static constexpr std::chrono::nanoseconds debounceDelay{300'000'000};

    explicit FileWatcher(DatabaseManager& db);
    // Stops every watch and drops pending changes; ends a scan it started
    // that is running after its current write, and keeps queued ones from
    // starting.
    ~FileWatcher();

    // Waits for a running scan's current write, and lets no scan start
    // after; watches stay until the watcher goes.
    void stop();

    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    DatabaseManager& db() const;

    // ---- Indexing ----

    // The folder's serial indexing queue, labelled with indexQueueLabelPrefix
    // and the path string's hash (which changes between runs), made on first
    // use and kept for the life of the process. The path string is the key.
    static SerialQueue& indexQueue(const QString& path);
    // The scan on the folder's queue while the caller waits; rethrows its
    // error.
    void indexFolderSync(const QString& path);
    // The scan on the folder's queue; the caller resumes on its own thread
    // once it has run, with its error rethrown. When the watcher is gone
    // before the scan starts, it ends without scanning.
    QCoro::Task<void> indexFolderAsync(QString path);

    // ---- Watching ----

    // Watches the folder, replacing an earlier watch of the same path string;
    // `onChange` runs on the application's main thread at most once per quiet
    // period. A folder that cannot be watched is silently not watched.
    void watchFolder(const QString& path, std::function<void()> onChange);
    // Stops watching the path string and drops its pending change.
    void unwatchFolder(const QString& path);

    // Marks a save of the program's own: the file at `filePath` now has
    // `stamp`. Call it once written, before the event loop runs again.
    void recordSelfWrite(const QString& filePath, const FileStamp& stamp);

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialQueue> m_queue;
    InotifyWatcher* m_inotify = nullptr; // lives on m_queue
};

} // namespace vantle
