/*
 * Writes each line as UTF-8 with its newline under one mutex and flushes it, so lines logged from
 * different threads don't mix on either stream.
 */
#include "Log.h"

#include <QMutex>

#include <cstdio>

namespace vantle {

namespace {
QMutex g_logMutex;

void writeLine(FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    QMutexLocker lock(&g_logMutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
} // namespace

void Log::info(const QString& line) { writeLine(stdout, line); }

void Log::system(const QString& line) { writeLine(stderr, line); }

} // namespace vantle
