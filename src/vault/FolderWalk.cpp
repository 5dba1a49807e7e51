#include "FolderWalk.h"

#include "VaultNames.h"

#include "InOrderWork.h"
#include "platform/Log.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace vantle {

namespace {

// Seconds from 1970-01-01 to 2001-01-01.
constexpr qint64 referenceDateOffset = 978307200;

// A quick look at the raw name, before it is decoded: whether it cannot be a
// markdown file (hidden, or an ASCII extension that is none of the markdown
// ones), surely is one (a markdown extension), or needs the full check.
enum class RawName { notMarkdown, markdown, undecided };

RawName lookAtRawName(const char* name) {
    if (name[0] == '.')
        return RawName::notMarkdown;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return RawName::notMarkdown;
    const char* extension = dot + 1;
    for (const char* c = extension; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return RawName::undecided;
    }
    return strcasecmp(extension, "md") == 0 || strcasecmp(extension, "markdown") == 0 ||
                   strcasecmp(extension, "mdx") == 0
               ? RawName::markdown
               : RawName::notMarkdown;
}

class Walker {
public:
    Walker(FolderWalk& result, const QByteArray& root, FolderWalk::Times times)
        : m_result(result), m_root(root), m_times(times) {}

    struct Entry {
        QByteArray name;
        QString decoded;
        std::optional<timespec> modified;
        bool isDirectory = false;
        bool isLink = false;
    };

    void directory(const QByteArray& path, const QString& relative) {
        for (const Entry& entry : list(path, relative))
            visit(path, relative, entry);
    }

    // The root's subfolders are walked by helpers of the background pool too,
    // each into a result of its own, joined in the serial walk's order.
    void root(const QByteArray& path) {
        const std::vector<Entry> entries = list(path, QString());
        std::vector<const Entry*> folders;
        for (const Entry& entry : entries) {
            if (entry.isDirectory)
                folders.push_back(&entry);
        }
        SubfolderWalks walks(m_root, m_times, path, folders);
        qsizetype next = 0;
        for (const Entry& entry : entries) {
            if (!entry.isDirectory) {
                visit(path, QString(), entry);
                continue;
            }
            const FolderWalk& sub = walks.at(next, m_hasLinks);
            ++next;
            m_result.files.append(sub.files);
            m_result.unlistedFolders.append(sub.unlistedFolders);
        }
    }

    std::vector<Entry> list(const QByteArray& path, const QString& relative) {
        std::vector<Entry> entries;
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            unlisted(path, relative, errno);
            return entries;
        }
        const int fd = ::dirfd(dir);
        int readError = 0;
        for (;;) {
            // A skipped entry's failed stat leaves its errno behind: only the
            // readdir call itself may say whether the listing ended in error.
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (!item) {
                readError = errno;
                break;
            }
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            const RawName look =
                item->d_type == DT_DIR || item->d_type == DT_UNKNOWN ? RawName::undecided : lookAtRawName(name);
            if (look == RawName::notMarkdown)
                continue;
            Entry entry{QByteArray(name), QFile::decodeName(name), {}};
            if (item->d_type == DT_DIR) {
                entry.isDirectory = true;
            } else if (item->d_type == DT_REG && m_times == FolderWalk::Times::leftToReader) {
                // Taken at its word: the read checks it is still a regular file.
            } else {
                // The link's target decides what it is; a dangling link is nothing.
                struct stat info {};
                if (::fstatat(fd, name, &info, 0) != 0)
                    continue;
                entry.isLink = item->d_type == DT_LNK;
                if (item->d_type == DT_UNKNOWN) {
                    struct stat own {};
                    entry.isLink = ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
                    entry.isDirectory = S_ISDIR(info.st_mode) && !entry.isLink;
                }
                if (!entry.isDirectory && !S_ISREG(info.st_mode))
                    continue;
                entry.modified = info.st_mtim;
            }
            if (entry.isDirectory ? vaultnames::isSkippedDirectory(entry.decoded)
                                  : look == RawName::undecided && !vaultnames::isMarkdownFile(entry.decoded))
                continue;
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
        if (readError != 0)
            unlisted(path, relative, readError);

        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }

    void visit(const QByteArray& path, const QString& relative, const Entry& entry) {
        const QString childRelative = relative.isEmpty() ? entry.decoded : relative + u'/' + entry.decoded;
        if (entry.isDirectory) {
            directory(childPath(path, entry.name), childRelative);
        } else if (entry.isLink) {
            const QByteArray link = childPath(path, entry.name);
            m_result.files.append({linkedRelativePath(link), link, timeOf(entry)});
            m_hasLinks = true;
        } else {
            m_result.files.append({childRelative, QByteArray(), timeOf(entry)});
        }
    }

    bool hasLinks() const { return m_hasLinks; }
    static QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
        return (folder.endsWith('/') ? folder : folder + '/') + name;
    }

    // A link may name a file found elsewhere too: the first finding counts.
    void dropRepeatedPaths() {
        if (!m_hasLinks)
            return; // without links every relative path is found once
        QSet<QString> seen;
        m_result.files.removeIf([&](const FolderWalk::File& file) {
            if (file.relativePath.isEmpty() || seen.contains(file.relativePath))
                return true;
            seen.insert(file.relativePath);
            return false;
        });
    }

private:
    static std::optional<double> timeOf(const Entry& entry) {
        if (!entry.modified)
            return std::nullopt;
        return FolderWalk::lastModified(*entry.modified);
    }

    void unlisted(const QByteArray& path, const QString& relative, int error) {
        Log::system(QStringLiteral("[FileWatcher] enumerator error at ") + QFile::decodeName(path) +
                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
        // A subfolder removed while the walk ran is really gone; anything else
        // (and any failure at the root, which was there a moment ago) leaves
        // what lies below unknown.
        if (relative.isEmpty() || (error != ENOENT && error != ENOTDIR))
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

    // Walks the root's subfolders in order, with the help of idle threads
    // of the background pool: helpers are only taken when free at once, and the
    // walking thread walks a subfolder itself when no helper has taken it.
    class SubfolderWalks {
    public:
        SubfolderWalks(const QByteArray& root, FolderWalk::Times times, const QByteArray& path,
                       const std::vector<const Entry*>& folders)
            : m_root(root), m_times(times), m_path(path), m_folders(folders), m_walks(folders.size()),
              m_work(folders.size(),
                     int(std::min<qsizetype>(QThread::idealThreadCount() - 1, qsizetype(folders.size()) - 1)),
                     [this](size_t index) { walk(index); }) {}

        // The walk of subfolder `index` once done; call in index order.
        const FolderWalk& at(qsizetype index, bool& hasLinks) {
            m_work.waitFor(size_t(index));
            hasLinks = hasLinks || m_walks[size_t(index)].hasLinks;
            return m_walks[size_t(index)].result;
        }

    private:
        struct Walk {
            FolderWalk result;
            bool hasLinks = false;
        };

        void walk(size_t index) {
            Walk& target = m_walks[index];
            Walker walker(target.result, m_root, m_times);
            const Entry& folder = *m_folders[index];
            walker.directory(childPath(m_path, folder.name), folder.decoded);
            target.hasLinks = walker.hasLinks();
        }

        const QByteArray& m_root;
        const FolderWalk::Times m_times;
        const QByteArray& m_path;
        const std::vector<const Entry*>& m_folders;
        std::vector<Walk> m_walks;
        InOrderWork m_work; // last: it waits for its helpers before the rest goes
    };

    FolderWalk& m_result;
    QByteArray m_root;
    FolderWalk::Times m_times;

    QByteArray m_resolvedRoot; // null until a link needs it
    bool m_hasLinks = false;
};

} // namespace

QByteArray FolderWalk::pathOf(const File& file) const {
    if (!file.linkPath.isEmpty())
        return file.linkPath;
    return (root.endsWith('/') ? root : root + '/') + QFile::encodeName(file.relativePath);
}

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

FolderWalk FolderWalk::walk(const QString& root, Times times) {
    FolderWalk result;
    QByteArray path = QFile::encodeName(root);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    result.root = path;
    Walker walker(result, path, times);
    walker.root(path);
    walker.dropRepeatedPaths();
    return result;
}

double FolderWalk::lastModified(const timespec& modified) {
    return double(qint64(modified.tv_sec) - referenceDateOffset) + double(modified.tv_nsec) / 1e9;
}

} // namespace vantle
