#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace vantle::test {

// Writes `text` to `path` (making its folder) with the given mode.
inline QString writeFile(const QString& path, const QByteArray& text, unsigned mode = 0644) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// A shell script that the tests run as a stand-in executable.
inline QString writeScript(const QString& path, const QByteArray& body) {
    return writeFile(path, "#!/bin/sh\n" + body, 0755);
}

// The lines of a text file; empty when it does not exist.
inline QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A folder of its own inside this test's sandbox.
inline QString scratchDir(const QString& name) {
    const QString dir = sandboxRoot() + "/" + name;
    QDir().mkpath(dir);
    return dir;
}

// Dead means gone, or a zombie whose reaping is up to someone else.
inline bool processGone(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Gone and reaped: not even a zombie is left.
inline bool processReaped(qint64 pid) { return pid > 0 && !QFile::exists(QString("/proc/%1").arg(pid)); }

} // namespace vantle::test
