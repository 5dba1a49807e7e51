#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <functional>

namespace vantle::test {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns
// whether it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// A program built beside the tests, given by its path from the folder of the
// test's own program (vantle_define_program_path), so that no compile line
// names the clone's folder.
inline QString builtProgram(const char* relativePath) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(relativePath));
}

// A file's text, or "<missing>" when it cannot be read, so that a test's
// failure says which.
inline QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Writes `text` as another program would, dated a minute and more apart
// from any write of ours, so its stamp surely differs; whether it could.
inline bool writeAsAnotherProgram(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush())
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(100), QFileDevice::FileModificationTime);
}

} // namespace vantle::test
