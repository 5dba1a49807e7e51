/*
 * Splits id lists into batches for SQL IN clauses and writes the matching placeholders.
 */
#include "IdChunks.h"

#include <QSet>

namespace vantle {

QString placeholderList(qsizetype count) {
    QString text;
    // Room for n marks and n - 1 commas: three parameters need 5 characters and 6 are reserved.
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char('?');
    }
    return text;
}

QList<QStringList> idChunks(const QStringList& ids) {
    QList<QStringList> chunks;
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QString& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // 1001 distinct ids give chunks of 500, 500 and 1; an empty list gives no chunk.
        if (chunks.isEmpty() || chunks.last().size() == maxIdsPerStatement)
            chunks.append(QStringList());
        chunks.last().append(id);
    }
    return chunks;
}

} // namespace vantle
