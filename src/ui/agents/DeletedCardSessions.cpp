#include "DeletedCardSessions.h"

#include "agents/AgentSessionRegistry.h"
#include "store/BoardStore.h"

namespace vantle {

DeletedCardSessions::DeletedCardSessions(BoardStore& store, AgentSessionRegistry& registry, QObject* parent)
    : QObject(parent), m_store(&store), m_registry(registry) {
    connect(&store, &BoardStore::cardDeleted, this, &DeletedCardSessions::cardGone);
    connect(&store, &BoardStore::reloadApplied, this, &DeletedCardSessions::sweep);
}

DeletedCardNews DeletedCardSessions::endedNews(const QString& cardId, const QString& title) {
    DeletedCardNews news;
    news.cardId = cardId;
    news.subject = QStringLiteral("\u201C") + title + QStringLiteral("\u201D");
    news.sessionEnded = true;
    return news;
}

QString DeletedCardSessions::endedText(const QString& title) {
    return endedNews(QString(), title).sentence();
}

void DeletedCardSessions::sweep() {
    // A board kept in memory in place of one that could not be opened says
    // nothing about which cards exist.
    if (!m_store || m_store->openFailureNotice())
        return;
    for (const QString& cardId : m_registry.cardIds()) {
        if (!m_store->findCard(cardId))
            cardGone(cardId);
    }
}

void DeletedCardSessions::cardGone(const QString& cardId) {
    ACPSessionController* session = m_registry.existingController(cardId);
    if (!session)
        return;
    const bool underWay = session->isUnderWay();
    const QString title = session->cardTitle();
    m_registry.stopAndRemove(cardId);
    if (!underWay || !m_store)
        return;
    // Joined with what the board said just now (a held copy of the card's
    // words, say): one sentence about the card.
    DeletedCardNews::tell(*m_store, endedNews(cardId, title));
}

} // namespace vantle
