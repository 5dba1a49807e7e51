#pragma once

#include "store/DeletedCardNews.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantle {

class AgentSessionRegistry;
class BoardStore;

// Ends the agent session of a card that leaves the board, deleted here or by
// an agent over the local server (its own card included), as "End session"
// does: no adapter runs on for a card nobody can reach any more. A session
// that was still under way is said in a toast.
class DeletedCardSessions : public QObject {
    Q_OBJECT
public:
    DeletedCardSessions(BoardStore& store, AgentSessionRegistry& registry, QObject* parent = nullptr);

    // What the toast says for the card titled `title`.
    static QString endedText(const QString& title);
    static DeletedCardNews endedNews(const QString& cardId, const QString& title);

private:
    void cardGone(const QString& cardId);
    // After a reload: every session whose card the board no longer has.
    void sweep();

    QPointer<BoardStore> m_store;
    AgentSessionRegistry& m_registry;
};

} // namespace vantle
