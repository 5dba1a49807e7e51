/*
 * Builds a card-to-file link from a database row, reading its three columns by name.
 */
#include "CardFileLinkRecord.h"

#include "RecordRow.h"

namespace vantle {

using namespace Qt::StringLiterals;

CardFileLinkRecord CardFileLinkRecord::fromRow(const db::Row& row) {
    const RowReader in(row, "card_files");
    return CardFileLinkRecord{in.text("cardId"_L1), in.text("fileId"_L1), in.real("linkedAt"_L1)};
}

} // namespace vantle
