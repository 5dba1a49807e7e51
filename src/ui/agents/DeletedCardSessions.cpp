#include "DeletedCardSessions.h"

#include "agents/AgentSessionRegistry.h"
#include "store/BoardStore.h"

namespace vantle {

DeletedCardSessions::DeletedCardSessions(BoardStore& store, AgentSessionRegistry& registry, QObject* parent)
    : QObject(parent), m_store(&store), m_registry(registry) {
    connect(&store, &BoardStore::cardDeleted, this, &DeletedCardSessions::cardGone);
    connect(&store, &BoardStore::reloadApplied, this, &DeletedCardSessions::sweep);
}

QString DeletedCardSessions::endedText(const QString& title) {
    return QStringLiteral("\u201C") + title +
           QStringLiteral("\u201D was deleted, so Claude Code\u2019s session on it was ended.");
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
    // One toast shows at a time: what the board said just now (a held copy
    // of the card's words, say) stays in it.
    QString text = endedText(title);
    ToastMessage::ToastType type = ToastMessage::ToastType::info;
    if (const std::optional<ToastMessage>& shown = m_store->toast()) {
        text = ToastMessage::joined(shown->message, text);
        type = shown->type;
    }
    m_store->showToast(text, type);
}

} // namespace vantle
