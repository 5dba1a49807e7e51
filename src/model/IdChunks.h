#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantle {

// SQLite refuses a statement with more bound parameters than its limit
// (999 or 32766 in common builds; a build may set it lower), so id lists
// for IN (…) go in chunks well below it.
inline constexpr qsizetype maxIdsPerStatement = 500;

// "?,?,?": one placeholder per parameter, no blanks.
QString placeholderList(qsizetype count);

// `ids` without repeats (first place kept), in chunks of at most
// maxIdsPerStatement. Repeats are dropped so that one id's rows never come
// back twice from two chunks.
QList<QStringList> idChunks(const QStringList& ids);

} // namespace vantle
