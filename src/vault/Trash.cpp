/*
 * Moves an item into a Trash on its own device by renaming it, never by copying. The path is made
 * absolute, a Trash folder is chosen by device number, and numbered names are tried until one is
 * free. The ".trashinfo" file is created before the rename and holds the name meanwhile; when the
 * rename fails it is removed again. Helpers report failure as false or an errno value, and `fail`
 * turns that into a TrashError.
 */
#include "Trash.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle {

namespace {

struct Place {
    QString dir;      // the Trash folder holding "files" and "info"
    QString topdir;   // empty for the home Trash; info paths are relative to it otherwise
};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw TrashError(QStringLiteral("“%1” couldn't be moved to the Trash: %2.").arg(QFileInfo(path).fileName(), why));
}

// Looks at a link itself, not at its target, so a dangling link still counts as an existing item
// and a name taken by one counts as taken.
bool lstatOf(const QString& path, struct stat& st) { return ::lstat(native(path).constData(), &st) == 0; }

// A real folder (not a link) that exists or was made now with mode 0700.
bool ensureFolder(const QString& path) {
    if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // mkdir also answers EEXIST when a file or a link has the name, so what stands there is looked
    // at.
    struct stat st {};
    return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

// An unset, empty or relative XDG_DATA_HOME is passed over for the default below the home folder.
QString dataHome() {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// The highest folder above `path` that is still on `device`.
QString mountTop(const QString& path, dev_t device) {
    // With a drive mounted at /mnt/usb, /mnt/usb/a/b.md starts at /mnt/usb/a, climbs to /mnt/usb
    // and stops, as /mnt is on another device.
    QString top = QFileInfo(path).path();
    while (top != u"/") {
        const QString parent = QFileInfo(top).path();
        struct stat st {};
        if (!lstatOf(parent, st) || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

Place placeFor(const QString& path, const struct stat& item) {
    const QString home = dataHome();
    // Made before the stat: while the folder is missing, the stat would fail and an item on the
    // home device would be sent to a per-mount Trash.
    QDir().mkpath(home);
    struct stat homeStat {};
    if (::stat(native(home).constData(), &homeStat) == 0 && homeStat.st_dev == item.st_dev)
        return {home + QStringLiteral("/Trash"), {}};

    const QString top = mountTop(path, item.st_dev);
    const QString uid = QString::number(::getuid());
    // Emptied for "/" so that the names built from it start with one slash; the Place returned
    // still carries "/" as its topdir.
    const QString root = top == u"/" ? QString() : top;
    const QString shared = root + QStringLiteral("/.Trash");
    struct stat st {};
    // An administrator-made .Trash must be a real sticky folder.
    if (lstatOf(shared, st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && ensureFolder(shared + u'/' + uid))
        return {shared + u'/' + uid, top};
    const QString own = root + QStringLiteral("/.Trash-") + uid;
    // ensureFolder accepts a folder that already stood there, so the owner is checked as well and
    // another user's folder is not used.
    if (ensureFolder(own) && lstatOf(own, st) && st.st_uid == ::getuid())
        return {own, top};
    fail(path, QStringLiteral("there is no Trash on its drive"));
}

// "a.md" with 2 gives "a 2.md", and "a.tar.gz" gives "a.tar 2.gz". Without a dot, or with only a
// leading one, the number goes at the end: ".profile 2".
QString numbered(const QString& name, int n) {
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + u' ' + QString::number(n);
    return name.left(dot) + u' ' + QString::number(n) + name.mid(dot);
}

QByteArray trashInfo(const QString& path, const QString& topdir) {
    QString recorded = path;
    if (!topdir.isEmpty())
        recorded = QDir(topdir).relativeFilePath(path);
    const QString date =
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::now())).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Percent-encoding turns a line break in a name into %0A, so the path cannot spill into a line
    // of its own; "/" stays readable.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") + "\nDeletionDate=" + date.toLatin1() + "\n";
}

// write(2) may take only part of the bytes or be interrupted by a signal, so it goes on from
// `done` until nothing is left.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// rename(2) that never replaces an existing item.
int renameNoReplace(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two mean that the file system or the kernel does not know the flag; any other error is
    // the rename's own answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot promise it; check, then rename.
    struct stat st {};
    if (lstatOf(to, st))
        return EEXIST;
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

} // namespace

QString Trash::moveToTrash(const QString& path) {
    // Cleaned as text, without resolving links. It also drops a trailing "/", with which lstat
    // would follow a link and the file name would be empty.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    struct stat item {};
    if (!lstatOf(absolute, item))
        fail(absolute, reason(errno));
    if (absolute == u"/")
        fail(absolute, reason(EBUSY));

    const Place place = placeFor(absolute, item);
    const QString files = place.dir + QStringLiteral("/files");
    const QString info = place.dir + QStringLiteral("/info");
    if (!ensureFolder(place.dir) || !ensureFolder(files) || !ensureFolder(info))
        fail(absolute, QStringLiteral("the Trash folder %1 cannot be used").arg(place.dir));

    const QByteArray record = trashInfo(absolute, place.topdir);
    const QString name = QFileInfo(absolute).fileName();
    for (int n = 1; n <= 10000; ++n) {
        const QString candidate = numbered(name, n);
        const QString target = files + u'/' + candidate;
        const QString infoPath = info + u'/' + candidate + QStringLiteral(".trashinfo");
        struct stat taken {};
        if (lstatOf(target, taken))
            continue;
        // The info file, made exclusively, reserves the name.
        const int fd = ::open(native(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(absolute, reason(errno));
        }
        const bool written = writeAll(fd, record);
        // Saved at once, since close and unlink may overwrite errno.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(native(infoPath).constData());
            fail(absolute, reason(writeError));
        }
        const int error = renameNoReplace(absolute, target);
        if (error == 0)
            return target;
        ::unlink(native(infoPath).constData());
        // EEXIST means something took the target after the check above; the reservation is already
        // given back, so the next number is tried.
        if (error != EEXIST)
            fail(absolute, reason(error));
    }
    fail(absolute, QStringLiteral("no free name in the Trash"));
}

} // namespace vantle
