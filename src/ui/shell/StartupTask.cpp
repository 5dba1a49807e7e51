#include "StartupTask.h"

#include "account/UserSession.h"
#include "mcp/LocalMCPServer.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/MCPServerKeeper.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>

namespace vantle {

QCoro::Task<void> StartupTask::run(QPointer<BoardStore> store, UserSession& session, Defaults& defaults,
                                   Registrar registrar, Timing timing) {
    if (!store)
        co_return;
    store->observeSession(session);
    {
        QCoro::Task<void> load = store->loadBoard();
        co_await load;
    }
    if (!store)
        co_return;
    store->seedFirstTimeCards(session.userId(), defaults);
    store->startMCPServer();
    // A server that could not start registers once a later try succeeds.
    if (!store->mcpServer())
        QObject::connect(
            &store->localServer(), &MCPServerKeeper::recovered, store.data(),
            [store, registrar, timing] { registerWhenListening(store, registrar, timing); },
            Qt::SingleShotConnection);
    // Neither is awaited: the folders are indexed off the GUI thread while
    // the registration waits for the port.
    store->indexRegisteredFoldersInBackground();
    registerWhenListening(store, std::move(registrar), timing);
}

QCoro::Task<void> StartupTask::registerWhenListening(QPointer<BoardStore> store, Registrar registrar,
                                                     Timing timing) {
    if (!store || !store->mcpServer())
        co_return;
    for (int pass = 0; pass < timing.passes; ++pass) {
        if (!store || !store->mcpServer())
            co_return;
        if (store->mcpServer()->actualPort() != 0)
            continue;
        QTimer sleep;
        sleep.setSingleShot(true);
        sleep.start(std::chrono::milliseconds(timing.sleepMs));
        co_await sleep;
    }
    if (!store || !store->mcpServer())
        co_return;
    const quint16 port = store->mcpServer()->actualPort();
    const QString token = store->mcpServer()->authToken();
    if (registrar) {
        auto awaited1 = registrar(port, token);
        co_await awaited1;
    }
}

} // namespace vantle
