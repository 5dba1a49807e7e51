#pragma once

#include "db/Row.h"

#include <QString>

namespace vantle {

// A row of table `card_files`, read when listing a card's links. Links are
// written by SQL of their own, which also sets isSource.
struct CardFileLinkRecord {
    QString cardId;
    QString fileId;
    double linkedAt = 0;

    // Throws DecodeError.
    static CardFileLinkRecord fromRow(const db::Row& row);
};

} // namespace vantle
