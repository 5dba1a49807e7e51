/*
 * Saves words typed for a card that is gone and reports the outcome. noteOf() shapes the text, and
 * keep() writes it and passes either the path or the error to DeletedCardNews::tell(), so a toast
 * follows in both cases.
 */
#include "DeletedCardWords.h"

#include "BoardStore.h"
#include "DeletedCardNews.h"
#include "ErrorText.h"
#include "vault/FolderManager.h"
#include "vault/UnsavedCopy.h"

namespace vantle::deletedcardwords {

QString noteOf(const QString& title, const QString& words) {
    QString note = QStringLiteral("# ") + title + u'\n';
    if (!words.isEmpty()) {
        // The title "Plan" with the words "call Ann" gives "# Plan", a blank line, then "call Ann"
        // and one line break; without words only the heading line remains.
        note += u'\n' + words;
        if (!note.endsWith(u'\n'))
            note += u'\n';
    }
    return note;
}

std::optional<QString> keep(BoardStore& store, const QString& cardId, const QString& title,
                            const QString& note, const QString& subject, const QString& what) {
    DeletedCardNews news;
    news.cardId = cardId;
    news.subject = subject;
    news.elsewhere = true;
    std::optional<QString> path;
    try {
        const QString name = unsavedcopy::fileName(title, QStringLiteral("Untitled task"));
        path = unsavedcopy::keepInNotes(store.folderManager().firstFolderOrDefault(), name, note.toUtf8());
        // Recorded only once the write has returned; a throw before that goes to `lost` instead.
        news.kept << DeletedCardNews::Kept{what, *path};
    } catch (const std::exception& error) {
        news.lost << DeletedCardNews::Lost{what, describe(error)};
    }
    DeletedCardNews::tell(store, news);
    return path;
}

} // namespace vantle::deletedcardwords
