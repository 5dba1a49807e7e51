/*
 * Keeps inotify watches in step with folder trees and turns raw events into one set of changed
 * paths per tree. addTree and events for new subfolders go through the recursive watchFolder;
 * removeTree and events for departed ones end in releaseWatch. Two maps mirror each other, watch
 * to trees and tree to watches, and must change together under the mutex.
 */
#include "InotifyWatcher.h"

#include "VaultNames.h"

#include <QFile>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantle {

namespace {

// IN_CLOSE_WRITE reports a file once its writer closes it, not at each write. IN_ONLYDIR makes
// adding fail when the path is no folder by then.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool startsWithFolder(const QByteArray& path, const QByteArray& folder) {
    // With folder "/v/a", the path "/v/a/b" has '/' at index 4 and matches; "/v/ab" has 'b' there
    // and does not. The index is in range, as a path that starts with the folder and differs from
    // it is longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

} // namespace

InotifyWatcher::InotifyWatcher(ChangeHandler onChange, QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange)) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyWatcher::readEvents);
}

InotifyWatcher::~InotifyWatcher() {
    // Goes before the close, so that the notifier never outlives its descriptor.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch
}

int InotifyWatcher::addTree(const QString& root) {
    if (m_fd < 0)
        return -1;
    QByteArray path = QFile::encodeName(root);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    QMutexLocker locker(&m_mutex);
    const int tree = m_nextTree++;
    if (!watchFolder(tree, path, true)) {
        m_watches.remove(tree);
        return -1;
    }
    return tree;
}

void InotifyWatcher::removeTree(int tree) {
    QMutexLocker locker(&m_mutex);
    for (const int wd : m_watches.take(tree))
        releaseWatch(tree, wd);
}

bool InotifyWatcher::watchFolder(int tree, const QByteArray& path, bool isRoot) {
    // The registered folder may itself be a link to a folder; below it no
    // link is followed, as in the scan.
    const int wd = ::inotify_add_watch(m_fd, path.constData(), folderEvents | (isRoot ? 0 : IN_DONT_FOLLOW));
    if (wd < 0)
        return false;
    // inotify returns the same number for a folder already watched, so overlapping trees share it:
    // with trees 1 and 2 on "/n" and "/n/s", the watch of "/n/s" holds an entry for each.
    m_folders[wd].insert(tree, path);
    m_watches[tree].insert(wd);

    // Listing comes after the watch is set: a subfolder made in between shows up in the listing,
    // as an event, or both. The other order could miss it.
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return true;
    std::vector<QByteArray> children;
    while (const dirent* item = ::readdir(dir)) {
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder || std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0 ||
            vaultnames::isSkippedDirectory(QFile::decodeName(item->d_name)))
            continue;
        children.push_back(path + '/' + item->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& child : children)
        watchFolder(tree, child, false);
    return true;
}

void InotifyWatcher::forgetFolder(int tree, const QByteArray& path) {
    // A copy, since the loop removes from the set it came from.
    const QSet<int> watches = m_watches.value(tree);
    for (const int wd : watches) {
        if (startsWithFolder(m_folders.value(wd).value(tree), path)) {
            m_watches[tree].remove(wd);
            releaseWatch(tree, wd);
        }
    }
}

void InotifyWatcher::releaseWatch(int tree, int wd) {
    auto folders = m_folders.find(wd);
    if (folders == m_folders.end())
        return;
    folders->remove(tree);
    // The kernel's watch goes only with its last tree.
    if (folders->isEmpty()) {
        m_folders.erase(folders);
        ::inotify_rm_watch(m_fd, wd);
    }
}

void InotifyWatcher::readEvents() {
    QList<int> order;
    QHash<int, QSet<QString>> changed;
    const auto report = [&](int tree, const QString& file) {
        if (!changed.contains(tree))
            order.append(tree);
        changed[tree].insert(file);
    };
    {
        QMutexLocker locker(&m_mutex);
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                // Belongs to no watch, so it is handled before the lookup; which trees lost events
                // is unknown, so each one is told.
                if (event->mask & IN_Q_OVERFLOW) {
                    for (auto tree = m_watches.cbegin(); tree != m_watches.cend(); ++tree)
                        report(tree.key(), {});
                    continue;
                }
                if (event->mask & IN_IGNORED) {
                    // The folder is gone (or was released): forget it everywhere.
                    for (const int tree : m_folders.take(event->wd).keys()) {
                        if (const auto watches = m_watches.find(tree); watches != m_watches.end())
                            watches->remove(event->wd);
                    }
                    continue;
                }
                // A copy, because forgetFolder and watchFolder change m_folders during the loop.
                const QHash<int, QByteArray> folders = m_folders.value(event->wd);
                const QByteArray name = event->len ? QByteArray(event->name) : QByteArray();
                for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
                    const int tree = folder.key();
                    if (name.isEmpty()) {
                        report(tree, {}); // the folder itself was renamed or deleted
                    } else if (event->mask & IN_ISDIR) {
                        if (vaultnames::isSkippedDirectory(QFile::decodeName(name)))
                            continue;
                        const QByteArray child = folder.value() + '/' + name;
                        // A rename inside the tree arrives as IN_MOVED_FROM, then IN_MOVED_TO: the
                        // old paths are dropped before the folder is watched under its new one.
                        if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                            forgetFolder(tree, child);
                        if (event->mask & (IN_CREATE | IN_MOVED_TO))
                            watchFolder(tree, child, false);
                        report(tree, {});
                    } else if (vaultnames::isMarkdownFile(QFile::decodeName(name))) {
                        report(tree, QFile::decodeName(folder.value() + '/' + name));
                    }
                }
            }
        }
    }
    // The mutex is released by now; it is not recursive, so a handler calling addTree or
    // removeTree would otherwise deadlock. A tree removed after the release can still get this
    // call.
    for (const int tree : order)
        m_onChange(tree, changed.value(tree));
}

} // namespace vantle
