/*
 * Holds one session controller per card in an ordered map and lends out plain pointers while the
 * map keeps ownership. Both ways of removal take the controller out of the map first, stop it
 * through retire() and then raise the revision, so a listener to revisionChanged no longer finds
 * the card's old controller here.
 */
#include "AgentSessionRegistry.h"

#include "AdapterStops.h"

namespace vantle {

AgentSessionRegistry::~AgentSessionRegistry() {
    // Unlike retire(), this does not defer deletion: the map destroys the controllers as soon as
    // the destructor's body is done.
    for (auto& [cardId, controller] : m_controllers)
        controller->stop();
}

AgentSessionRegistry& AgentSessionRegistry::shared() {
    // Never released: it outlives every window that asks for it.
    static AgentSessionRegistry* registry = new AgentSessionRegistry();
    return *registry;
}

ACPSessionController* AgentSessionRegistry::controller(const QString& cardId) {
    auto& slot = m_controllers[cardId];
    if (slot)
        return slot.get();
    // The map entry is filled before controllerMade goes out, so a listener that asks for the same
    // card gets this controller and not a second one.
    slot = std::make_unique<ACPSessionController>();
    // A listener may also remove the card during the signal, which destroys the map entry; the
    // local pointer spares a read of `slot` after that.
    ACPSessionController* made = slot.get();
    emit controllerMade(cardId);
    return made;
}

ACPSessionController* AgentSessionRegistry::existingController(const QString& cardId) const {
    const auto entry = m_controllers.find(cardId);
    return entry == m_controllers.end() ? nullptr : entry->second.get();
}

QStringList AgentSessionRegistry::cardIds() const {
    QStringList ids;
    for (const auto& [cardId, controller] : m_controllers)
        ids << cardId;
    return ids;
}

bool AgentSessionRegistry::isRunning(const QString& cardId) const {
    const ACPSessionController* controller = existingController(cardId);
    if (!controller)
        return false;
    using Kind = ACPSessionController::Phase::Kind;
    const Kind kind = controller->phase().kind;
    return kind == Kind::launching || kind == Kind::running || kind == Kind::waitingForPermission;
}

void AgentSessionRegistry::stopAndRemove(const QString& cardId) {
    const auto entry = m_controllers.find(cardId);
    if (entry != m_controllers.end()) {
        // Taken out first: stopping may let observers ask the registry again.
        std::unique_ptr<ACPSessionController> controller = std::move(entry->second);
        m_controllers.erase(entry);
        retire(std::move(controller));
    }
    bumpRevision();
}

void AgentSessionRegistry::stopAll() {
    // The member map is empty before the first stop, so an observer that asks for a controller
    // meanwhile adds it to the fresh map and does not disturb this loop.
    std::map<QString, std::unique_ptr<ACPSessionController>> controllers = std::exchange(m_controllers, {});
    for (auto& [cardId, controller] : controllers)
        retire(std::move(controller));
    bumpRevision();
}

void AgentSessionRegistry::retire(std::unique_ptr<ACPSessionController> controller) {
    // stop() sets the adapter's end under way; the object itself goes later,
    // as the panel that asked may still be inside one of its signals.
    controller->stop();
    // Ownership passes from the unique_ptr to Qt's event loop, which deletes the object once
    // control returns to it.
    controller.release()->deleteLater();
}

bool AgentSessionRegistry::waitForStoppedAdapters(int timeoutMs) { return AdapterStops::waitForAll(timeoutMs); }

void AgentSessionRegistry::bumpRevision() {
    ++m_revision;
    emit revisionChanged();
}

} // namespace vantle
