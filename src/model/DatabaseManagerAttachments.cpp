// Attachments of cards: the list in the card row and the files in the card's
// attachments folder.

#include "DatabaseManager.h"

#include "CardRecord.h"
#include "DatabaseError.h"

#include "platform/AppPaths.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

namespace vantle {

namespace {

// The names come from card rows and agents: each must name one entry inside
// its folder, never a path that climbs out of it.
void requireSinglePathComponent(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(u'\0')))
        throw DatabaseError(DatabaseError::Kind::invalidAttachmentName);
}

QString attachmentsRoot() { return AppPaths::dataDir() + QStringLiteral("/attachments"); }

// Removes `filename` from `folder` when it is there. A folder whose real
// place is outside the attachments folder (a symbolic link) is refused; a
// link named `filename` is removed itself, never its target.
void removeAttachmentFile(const QString& folder, const QString& filename) {
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return;
    const QString root = QFileInfo(attachmentsRoot()).canonicalFilePath();
    const QString realFolder = folderInfo.canonicalFilePath();
    if (root.isEmpty() || !realFolder.startsWith(root + QLatin1Char('/')))
        throw DatabaseError(DatabaseError::Kind::invalidAttachmentName);

    const QString path = realFolder + QLatin1Char('/') + filename;
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return;
    QFile entry(path);
    if (!entry.remove())
        throw Error(QStringLiteral("Couldn't remove the attachment %1: %2").arg(filename, entry.errorString()));
}

} // namespace

QString DatabaseManager::attachmentsDirectory(const QString& cardId) {
    requireSinglePathComponent(cardId);
    return attachmentsRoot() + QLatin1Char('/') + cardId;
}

QList<CardAttachment> DatabaseManager::fetchAttachments(const QString& cardId) const {
    return m_db->read([&](db::Connection& conn) -> QList<CardAttachment> {
        const auto row = conn.queryOne(QStringLiteral("SELECT * FROM cards WHERE id = ?"), {cardId});
        if (!row)
            return {};
        return CardRecord::fromRow(*row).toCard({}).attachments;
    });
}

void DatabaseManager::removeAttachment(const QString& cardId, const QString& filename) {
    requireSinglePathComponent(cardId);
    requireSinglePathComponent(filename);
    m_db->write([&](db::Connection& conn) {
        const auto row = conn.queryOne(QStringLiteral("SELECT * FROM cards WHERE id = ?"), {cardId});
        if (!row)
            throw DatabaseError(DatabaseError::Kind::cardNotFound);

        // Only the list changes: updatedAt, tagsJson and every other column
        // keep the values read.
        CardRecord record = CardRecord::fromRow(*row);
        Card card = record.toCard({});
        card.attachments.removeIf([&](const CardAttachment& a) { return a.filename == filename; });
        record.attachmentsJson = CardRecord(card).attachmentsJson;
        record.update(conn);

        // The file goes last: when its removal fails, the list rolls back
        // with the transaction and still names it.
        removeAttachmentFile(attachmentsDirectory(cardId), filename);
    });
}

} // namespace vantle
