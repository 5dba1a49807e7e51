/*
 * Turns a file's extension into the mark of its tile, and carries out the row's open, unlink,
 * reveal and copy actions through the store, the database or the file helpers.
 */
#include "LinkedFileActions.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "ui/components/Theme.h"
#include "ui/editor/FileKind.h"
#include "vault/FileActions.h"

namespace vantle {

// The extension "pdf", classed as FileKind::pdf, gives the text "PDF" in the PDF badge colour. A
// kind without a case of its own falls to the last return, with the secondary text colour.
LinkedFileActions::KindMark LinkedFileActions::kindMark(const QString& relativePath) {
    const QString extension = pathExtension(relativePath);
    switch (fileKind(extension)) {
    case FileKind::none:
        return {QString(), QStringLiteral("doc.text"), Theme::textSecondary()};
    case FileKind::text:
        return {extension.toUpper(), QString(), Theme::fileBadgeText()};
    case FileKind::pdf:
        return {extension.toUpper(), QString(), Theme::fileBadgePDF()};
    case FileKind::image:
        return {extension.toUpper(), QString(), Theme::fileBadgeImage()};
    case FileKind::other:
        break;
    }
    return {extension.toUpper(), QString(), Theme::textSecondary()};
}

QString LinkedFileActions::folderLine(const QString& relativePath) { return parentFolderName(relativePath); }

void LinkedFileActions::open(BoardStore& store, const FileEntry& file, const std::function<void()>& onOpenRequested) {
    // The store holds the request before the callback runs, so the callback can already rely on
    // it.
    store.setPendingFileToOpen(file.id);
    if (onOpenRequested)
        onOpenRequested();
}

void LinkedFileActions::unlink(BoardStore& store, const QString& cardId, const FileEntry& file) {
    try {
        // Called from a button's slot, and Qt does not support exceptions passing through signal
        // delivery, so a failure has to end here.
        store.db().unlinkFile(cardId, file.id);
    } catch (const std::exception& error) {
        store.showToast(QStringLiteral("Couldn't unlink file: ") + describe(error), ToastMessage::ToastType::error);
    }
}

void LinkedFileActions::reveal(const FileEntry& file) { revealInFileManager(file); }

void LinkedFileActions::copyPath(const FileEntry& file) { copyPathToPasteboard(file); }

} // namespace vantle
