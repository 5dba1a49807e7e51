#include "Uuid.h"

#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>
#include <QUuid>

namespace vantle {

QString newUuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString newTimeOrderedUuidString() {
    static QMutex mutex;
    static quint64 lastMs = 0;
    static quint32 count = 0; // 12 bits within the millisecond
    quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    quint32 sequence = 0; // this id's own, taken under the lock
    {
        QMutexLocker lock(&mutex);
        if (ms > lastMs) {
            lastMs = ms;
            count = 0;
        } else if (++count > 0xfff) { // the clock went back, or 4,096 ids in one millisecond
            ++lastMs;
            count = 0;
        }
        ms = lastMs;
        sequence = count;
    }
    const quint64 random = QRandomGenerator::global()->generate64();
    QByteArray bytes(16, Qt::Uninitialized);
    for (int i = 0; i < 6; ++i)
        bytes[i] = char(ms >> (40 - 8 * i));
    bytes[6] = char(0x70 | (sequence >> 8)); // version 7
    bytes[7] = char(sequence);
    bytes[8] = char(0x80 | (random & 0x3f)); // the RFC 4122 variant
    for (int i = 9; i < 16; ++i)
        bytes[i] = char(random >> (8 * (i - 8)));
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace vantle
