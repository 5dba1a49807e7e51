#include "FolderWalk.h"

#include "VaultNames.h"

#include "platform/Log.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantle {

namespace {

// Seconds from 1970-01-01 to 2001-01-01.
constexpr qint64 referenceDateOffset = 978307200;

class Walker {
public:
    Walker(FolderWalk& result, const QByteArray& root) : m_result(result), m_root(root) {}

    void directory(const QByteArray& path, const QString& relative) {
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            unlisted(path, relative, errno);
            return;
        }
        struct Entry {
            QByteArray name;
            QString decoded;
            bool isDirectory = false;
            struct stat info {};
            bool isLink = false;
        };
        std::vector<Entry> entries;
        const int fd = ::dirfd(dir);
        errno = 0;
        while (const dirent* item = ::readdir(dir)) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            Entry entry{QByteArray(name), QFile::decodeName(name)};
            if (item->d_type == DT_DIR) {
                if (vaultnames::isSkippedDirectory(entry.decoded))
                    continue;
                entry.isDirectory = true;
            } else {
                if (!vaultnames::isMarkdownFile(entry.decoded) && item->d_type != DT_UNKNOWN)
                    continue;
                // The link's target decides what it is; a dangling link is nothing.
                if (::fstatat(fd, name, &entry.info, 0) != 0)
                    continue;
                entry.isLink = item->d_type == DT_LNK;
                if (item->d_type == DT_UNKNOWN) {
                    struct stat own {};
                    entry.isLink = ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
                    if (S_ISDIR(entry.info.st_mode) && !entry.isLink) {
                        if (vaultnames::isSkippedDirectory(entry.decoded))
                            continue;
                        entry.isDirectory = true;
                    }
                }
                if (!entry.isDirectory && (!S_ISREG(entry.info.st_mode) || !vaultnames::isMarkdownFile(entry.decoded)))
                    continue;
            }
            entries.push_back(std::move(entry));
            errno = 0;
        }
        const int readError = errno;
        ::closedir(dir);
        if (readError != 0)
            unlisted(path, relative, readError);

        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        for (const Entry& entry : entries) {
            const QByteArray childPath = (path.endsWith('/') ? path : path + '/') + entry.name;
            const QString childRelative = relative.isEmpty() ? entry.decoded : relative + u'/' + entry.decoded;
            if (entry.isDirectory) {
                directory(childPath, childRelative);
                continue;
            }
            const QString relativePath = entry.isLink ? linkedRelativePath(childPath) : childRelative;
            if (relativePath.isEmpty() || m_seen.contains(relativePath))
                continue;
            m_seen.insert(relativePath);
            m_result.files.append({relativePath, childPath, FolderWalk::lastModified(entry.info.st_mtim)});
        }
    }

private:
    void unlisted(const QByteArray& path, const QString& relative, int error) {
        Log::system(QStringLiteral("[FileWatcher] enumerator error at ") + QFile::decodeName(path) +
                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
        m_result.unlistedFolders.append(relative);
    }

    // Both sides with their links resolved: the target's path inside the
    // root, else its last component.
    QString linkedRelativePath(const QByteArray& link) {
        const QByteArray target = resolved(link);
        if (target.isEmpty())
            return {};
        if (m_resolvedRoot.isNull())
            m_resolvedRoot = resolved(m_root);
        const QByteArray prefix = m_resolvedRoot == "/" ? m_resolvedRoot : m_resolvedRoot + '/';
        if (!m_resolvedRoot.isEmpty() && target.startsWith(prefix))
            return QFile::decodeName(target.mid(prefix.size()));
        return QFile::decodeName(target.mid(target.lastIndexOf('/') + 1));
    }

    static QByteArray resolved(const QByteArray& path) {
        char* real = ::realpath(path.constData(), nullptr);
        if (!real)
            return QByteArray("");
        QByteArray result(real);
        std::free(real);
        return result;
    }

    FolderWalk& m_result;
    QByteArray m_root;
    QByteArray m_resolvedRoot; // null until a link needs it
    QSet<QString> m_seen;
};

} // namespace

bool FolderWalk::isInUnlistedFolder(const QString& relativePath) const {
    for (const QString& folder : unlistedFolders) {
        if (folder.isEmpty())
            return true;
        if (relativePath.size() > folder.size() && relativePath.startsWith(folder) &&
            relativePath.at(folder.size()) == u'/')
            return true;
    }
    return false;
}

FolderWalk FolderWalk::walk(const QString& root) {
    FolderWalk result;
    QByteArray path = QFile::encodeName(root);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    Walker(result, path).directory(path, QString());
    return result;
}

double FolderWalk::lastModified(const timespec& modified) {
    return double(qint64(modified.tv_sec) - referenceDateOffset) + double(modified.tv_nsec) / 1e9;
}

} // namespace vantle
