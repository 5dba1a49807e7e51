#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vantle {

namespace {
QString envPath(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    // XDG requires absolute paths; a relative one is ignored.
    if (!value.isEmpty() && value.startsWith('/'))
        return QString::fromLocal8Bit(value);
    return fallback;
}
} // namespace

QString AppPaths::homeDir() { return QDir::homePath(); }

bool AppPaths::ensureDir(const QString& path, unsigned mode) {
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString AppPaths::dataDir() {
    const QString dir = envPath("XDG_DATA_HOME", homeDir() + "/.local/share") + "/vantle";
    ensureDir(dir, 0700);
    return dir;
}

QString AppPaths::configDir() {
    const QString dir = envPath("XDG_CONFIG_HOME", homeDir() + "/.config") + "/vantle";
    ensureDir(dir, 0700);
    return dir;
}

QString AppPaths::documentsDir() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? homeDir() + "/Documents" : docs;
}

QString AppPaths::runtimeDir() {
    const QString runtime = envPath("XDG_RUNTIME_DIR", {});
    if (!runtime.isEmpty())
        return runtime;
    // The temporary folder is shared: another user may have made this name
    // first, as a folder or a link, to catch what goes through our socket.
    const QString dir = QDir::tempPath() + "/vantle-" + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700); // fails when the name is taken
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        ((info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0))
        return dir;
    return dataDir();
}

} // namespace vantle
