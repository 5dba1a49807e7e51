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

} // namespace vantle::test
