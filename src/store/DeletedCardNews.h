#pragma once

#include "model/ToastMessage.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace vantle {

class BoardStore;

// What the board tells about one deleted card: where the words typed for it
// were kept (or why they could not be), and that an agent's session on it
// was ended. News about the same card, told while the toast about it shows,
// joins it, so the person reads one short sentence that names each file by
// its name (its whole path on the toast's tooltip).
struct DeletedCardNews {
    struct Kept {
        QString what; // "What you typed"
        QString path;
    };
    struct Lost {
        QString what;
        QString reason;
    };

    QString cardId;
    // How the card is named: "This card", or its title in quotes.
    QString subject;
    // Deleted by another writer (an agent), not here.
    bool elsewhere = false;
    QList<Kept> kept;
    QList<Lost> lost;
    bool sessionEnded = false;

    // Adds what `more` tells; the first subject stays.
    void join(const DeletedCardNews& more);
    QString sentence() const;
    ToastMessage toast() const;
    // One toast of the news about several cards, one sentence each.
    static ToastMessage toastOf(const QList<DeletedCardNews>& all);

    // Shows `news` as the store's toast: joined with the news about the same
    // card shown now, else after the news about other deleted cards shown
    // now; other words the board was saying give way to it.
    static void tell(BoardStore& store, const DeletedCardNews& news);
};

} // namespace vantle

Q_DECLARE_METATYPE(vantle::DeletedCardNews)
