/*
 * Builds the toast that tells about deleted cards, so that news about several cards shares one
 * message. tell() copies the list of news out of the toast on show, joins the new item to its
 * card's entry or appends it, and shows a toast rebuilt from the whole list. toastOf() puts that
 * list into the toast's parts, which is what the next tell() finds there. sentence() and toast()
 * word the news of a single card.
 */
#include "DeletedCardNews.h"

#include "BoardStore.h"

#include <QFileInfo>

#include <algorithm>

namespace vantle {

namespace {

QString lowerFirst(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& parts) {
    // value(0) gives an empty string for an empty list, where first() would require an element.
    if (parts.size() < 2)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

} // namespace

void DeletedCardNews::join(const DeletedCardNews& more) {
    elsewhere = elsewhere || more.elsewhere;
    kept += more.kept;
    lost += more.lost;
    sessionEnded = sessionEnded || more.sessionEnded;
}

QString DeletedCardNews::sentence() const {
    QString text =
        subject + (elsewhere ? QStringLiteral(" was deleted elsewhere") : QStringLiteral(" was deleted"));
    QStringList done;
    for (const Kept& k : kept)
        done << lowerFirst(k.what) + QStringLiteral(" was kept in ") + QFileInfo(k.path).fileName();
    if (sessionEnded)
        done << QStringLiteral("Claude Code\u2019s session on it was ended");
    QStringList failed;
    for (const Lost& l : lost)
        failed << lowerFirst(l.what) + QStringLiteral(" could not be kept: ") + l.reason;
    if (!done.isEmpty())
        text += QStringLiteral(", so ") + listed(done);
    // With nothing done before them, failures follow ", and "; otherwise "; " sets them apart from
    // the list after "so", as in "This card was deleted, so what you typed was kept in a.md; the
    // title could not be kept: disk full."
    if (!failed.isEmpty())
        text += (done.isEmpty() ? QStringLiteral(", and ") : QStringLiteral("; ")) +
                failed.join(QStringLiteral("; "));
    // A reason taken from an error may end in its own full stop, so one is added only when
    // missing.
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

ToastMessage DeletedCardNews::toast() const {
    ToastMessage toast(sentence(),
                       lost.isEmpty() ? ToastMessage::ToastType::info : ToastMessage::ToastType::error);
    for (const Kept& k : kept)
        toast.paths << k.path;
    return toast;
}

ToastMessage DeletedCardNews::toastOf(const QList<DeletedCardNews>& all) {
    ToastMessage toast = all.value(0).toast();
    for (qsizetype i = 1; i < all.size(); ++i)
        toast = ToastMessage::joined(toast, all.at(i).toast());
    // This comes after the loop because each joined() result replaces the whole toast.
    toast.parts = QVariant::fromValue(all);
    return toast;
}

void DeletedCardNews::tell(BoardStore& store, const DeletedCardNews& news) {
    // One toast shows at a time: the news about other cards told just now
    // stays told.
    QList<DeletedCardNews> all;
    const std::optional<ToastMessage>& shown = store.toast();
    if (shown && shown->parts.canConvert<QList<DeletedCardNews>>())
        all = shown->parts.value<QList<DeletedCardNews>>();
    const auto same = std::find_if(all.begin(), all.end(),
                                   [&](const DeletedCardNews& told) { return told.cardId == news.cardId; });
    if (same != all.end())
        same->join(news);
    else
        all << news;
    store.toasts().show(toastOf(all));
}

} // namespace vantle
