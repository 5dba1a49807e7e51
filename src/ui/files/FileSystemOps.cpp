#include "FileSystemOps.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle::fsops {

namespace {

std::function<void(const QString&, const QString&)>& beforePublish() {
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

[[noreturn]] void fail(int systemError) {
    throw Error(reason(systemError));
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Gives `temporary` the name `target` unless that is taken, on file systems
// with or without the no-replace rename.
Outcome publishNoReplace(const QByteArray& temporary, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Outcome::done;
    if (errno == EEXIST)
        return Outcome::taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    if (::link(temporary.constData(), target.constData()) != 0) {
        if (errno == EEXIST)
            return Outcome::taken;
        fail(errno);
    }
    ::unlink(temporary.constData());
    return Outcome::done;
}

// Writes everything `in` holds to `out`; the errno of a failure, else 0.
int copyContents(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += w;
        }
    }
}

// Copies everything `in` holds into the new file `out` at `path`, with the
// permissions and times of `like` when given, and makes it durable; on a
// failure the file is removed and the error thrown.
void fillAndClose(int in, Fd& out, const QByteArray& path, const struct stat* like) {
    auto abandon = [&](int systemError) {
        ::close(out.release());
        ::unlink(path.constData());
        fail(systemError);
    };
    if (const int error = copyContents(in, out.get()))
        abandon(error);
    if (like) {
        const struct timespec times[2] = {like->st_atim, like->st_mtim};
        ::fchmod(out.get(), like->st_mode & 07777);
        ::futimens(out.get(), times);
    }
    if (::fsync(out.get()) != 0)
        abandon(errno);
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        fail(error);
    }
}

// A rename cannot leave its file system: the file is copied under a hidden
// temporary name beside the target, published without replacing anything,
// and only then is the source removed. A folder is refused.
Outcome moveAcrossFileSystems(const QByteArray& source, const QByteArray& target) {
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        fail(errno);
    if (!S_ISREG(st.st_mode))
        fail(EXDEV);
    if (exists(target))
        return Outcome::taken;
    Fd in(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        fail(errno);
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temporary = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".moving-XXXXXX";
    Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        fail(errno);
    fillAndClose(in.get(), out, temporary, &st);
    if (beforePublish())
        beforePublish()(QFile::decodeName(temporary), QFile::decodeName(target));
    Outcome published;
    try {
        published = publishNoReplace(temporary, target);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    if (published == Outcome::taken) {
        ::unlink(temporary.constData());
        return Outcome::taken;
    }
    if (::unlink(source.constData()) != 0) {
        // Not moved after all: the copy goes, the source stays.
        const int error = errno;
        ::unlink(target.constData());
        fail(error);
    }
    return Outcome::done;
}

} // namespace

void setBeforePublishForTesting(std::function<void(const QString& temporary, const QString& target)> hook) {
    beforePublish() = std::move(hook);
}

QString reason(int systemError) {
    return QString::fromLocal8Bit(std::strerror(systemError));
}

Outcome moveNoReplace(const QString& from, const QString& to) {
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Outcome::done;
    if (errno == EEXIST)
        return Outcome::taken;
    if (errno == EXDEV)
        return moveAcrossFileSystems(source, target);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    // A file system without the no-replace rename: a hard link of a file
    // fails on a taken name; a folder is checked just before its rename.
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        fail(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return Outcome::done;
        }
        if (errno == EEXIST)
            return Outcome::taken;
    }
    if (exists(target))
        return Outcome::taken;
    if (::rename(source.constData(), target.constData()) != 0)
        fail(errno);
    return Outcome::done;
}

Outcome makeDirectory(const QString& path) {
    if (::mkdir(native(path).constData(), 0777) == 0)
        return Outcome::done;
    if (errno == EEXIST)
        return Outcome::taken;
    fail(errno);
}

Outcome copyRegularFile(const QString& source, const QString& target) {
    const QByteArray from = native(source);
    const QByteArray to = native(target);
    // Looked at before it is opened: opening a device or a pipe can block
    // or have effects of its own.
    struct stat before {};
    if (::lstat(from.constData(), &before) != 0)
        fail(errno);
    if (!S_ISREG(before.st_mode))
        throw Error(QStringLiteral("Not a regular file"));
    Fd in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        fail(errno);
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0)
        fail(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino || opened.st_dev != before.st_dev)
        throw Error(QStringLiteral("Not a regular file"));

    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        if (errno == EEXIST)
            return Outcome::taken;
        fail(errno);
    }
    fillAndClose(in.get(), out, to, nullptr);
    return Outcome::done;
}

} // namespace vantle::fsops
