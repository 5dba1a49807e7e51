#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace vantle {

// Watches folder trees through one inotify descriptor: each tree is a folder
// with all its subfolders except hidden and ignored ones, and subfolders made
// later are added as they appear. A tree reports a change when an entry that
// matters appears, disappears, is renamed or is written and closed: a
// markdown file, or a subfolder that is not left out. The folder itself being
// renamed or deleted is a change too.
//
// The events are read on the thread the object lives on, and the handler runs
// there with the markdown files the change touched; any other change (a
// subfolder, the folder itself, lost events) comes as an empty path, as it
// cannot be told file by file. Adding and removing trees may happen on any
// thread.
class InotifyWatcher : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(int tree, const QSet<QString>& files)>;

    explicit InotifyWatcher(ChangeHandler onChange, QObject* parent = nullptr);
    ~InotifyWatcher() override;

    // Starts watching the tree below `root`; returns its number, or -1 when
    // the folder itself cannot be watched. Subfolders that cannot be watched
    // are passed over.
    int addTree(const QString& root);
    void removeTree(int tree);

private:
    void readEvents();
    // Watches `path` and the folders below it for `tree`; false when `path`
    // itself could not be watched.
    bool watchFolder(int tree, const QByteArray& path, bool isRoot);
    // Forgets the tree's watches of `path` and of the folders below it.
    void forgetFolder(int tree, const QByteArray& path);
    void releaseWatch(int tree, int wd);

    ChangeHandler m_onChange;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;

    QMutex m_mutex; // guards the maps below and the descriptor's watch list
    int m_nextTree = 1;
    QHash<int, QHash<int, QByteArray>> m_folders; // watch → tree → folder path
    QHash<int, QSet<int>> m_watches;              // tree → its watches
};

} // namespace vantle
