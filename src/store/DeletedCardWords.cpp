#include "DeletedCardWords.h"

#include "BoardStore.h"
#include "ErrorText.h"
#include "vault/FolderManager.h"
#include "vault/UnsavedCopy.h"

namespace vantle::deletedcardwords {

namespace {

void tell(BoardStore& store, const QString& text, ToastMessage::ToastType type) {
    // One toast shows at a time: what another keeper said just now stays.
    const std::optional<ToastMessage>& shown = store.toast();
    if (shown && shown->message != text && shown->message.contains(QStringLiteral(" was deleted elsewhere")))
        return store.showToast(ToastMessage::joined(shown->message, text),
                               shown->type == ToastMessage::ToastType::error ? shown->type : type);
    store.showToast(text, type);
}

QString lowerFirst(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

QString noteOf(const QString& title, const QString& words) {
    QString note = QStringLiteral("# ") + title + u'\n';
    if (!words.isEmpty()) {
        note += u'\n' + words;
        if (!note.endsWith(u'\n'))
            note += u'\n';
    }
    return note;
}

std::optional<QString> keep(BoardStore& store, const QString& title, const QString& note, const QString& subject,
                            const QString& what) {
    try {
        const QString name = unsavedcopy::fileName(title, QStringLiteral("Untitled task"));
        const QString path =
            unsavedcopy::keepInNotes(store.folderManager().firstFolderOrDefault(), name, note.toUtf8());
        tell(store, subject + QStringLiteral(" was deleted elsewhere. ") + what + QStringLiteral(" was kept in ") + path,
             ToastMessage::ToastType::info);
        return path;
    } catch (const std::exception& error) {
        tell(store,
             subject + QStringLiteral(" was deleted elsewhere, and ") + lowerFirst(what) +
                 QStringLiteral(" could not be kept: ") + describe(error),
             ToastMessage::ToastType::error);
        return std::nullopt;
    }
}

} // namespace vantle::deletedcardwords
