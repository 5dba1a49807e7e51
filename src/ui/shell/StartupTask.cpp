#include "StartupTask.h"

#include "account/UserSession.h"
#include "mcp/LocalMCPServer.h"
#include "platform/BackgroundPool.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/MCPServerKeeper.h"
#include "ui/editor/core/KeptEditsNotice.h"
#include "vault/FolderManager.h"
#include "vault/KeptCopyRecord.h"
#include "vault/LeftoverSaves.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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
    // None is awaited: the folders are indexed off the GUI thread at once
    // (an agent's file work waits behind that index), what saves cut short
    // left in them is tidied beside it, and the registration waits for the
    // port.
    store->indexRegisteredFoldersInBackground();
    tidyFolders(store, defaults);
    registerWhenListening(store, std::move(registrar), timing);
}

QCoro::Task<void> StartupTask::tidyFolders(QPointer<BoardStore> store, Defaults& defaults) {
    if (!store)
        co_return;
    QStringList folders;
    for (const RegisteredFolder& folder : store->folderManager().folders())
        folders << folder.path;
    const qint64 startedAt = LeftoverSaves::processStartedAtMs();
    QFuture<LeftoverSaves::Result> tidying = QtConcurrent::run(
        BackgroundPool::instance(), [folders, startedAt] { return LeftoverSaves::tidy(folders, startedAt); });
    co_await tidying;
    if (!store)
        co_return;
    QStringList kept;
    for (const LeftoverSaves::Kept& copy : tidying.result().kept) {
        // The program's own copy, offered back with its note. What its
        // words were typed on is not known.
        KeptCopyRecord::set(defaults, copy.copy, KeptCopy::of(copy.bytes, KeptCopy::Holds::edits));
        kept << copy.copy;
    }
    if (!kept.isEmpty())
        store->showToast(KeptEditsNotice::lastSessionText(kept), ToastMessage::ToastType::info);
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
