// Until the desktop shell exists, the program loads the board, indexes and
// watches the registered folders and serves the board to agents on the local
// MCP server until it is stopped (Ctrl+C).

#include "account/SyncEngine.h"
#include "account/SyncHTTPClient.h"
#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"
#include "store/BoardStore.h"
#include "store/SyncEngineAdapter.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace vantle;

namespace {

int g_signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    // Nothing else is async-signal-safe here; the event loop does the rest.
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the store and server shut down
// in order.
void quitOnStopSignals(QCoreApplication& app) {
    if (::pipe(g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

QCoro::Task<void> start(BoardStore& store, const UserSession& session) {
    co_await store.loadBoard();
    store.seedFirstTimeCards(session.userId(), Defaults::standard());
    store.startMCPServer();
    store.indexRegisteredFolders();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vantle");
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    std::signal(SIGPIPE, SIG_IGN);

    SingleInstance instance;
    if (!instance.claim(UrlSchemeRouter::urlsIn(app.arguments())))
        return 0;
    QObject::connect(&instance, &SingleInstance::urlReceived, &app, [](const QUrl& url) {
        UrlSchemeRouter::route(url);
    });
    quitOnStopSignals(app);

    std::unique_ptr<BoardStore> store;
    try {
        store = BoardStore::openWithFallback();
    } catch (const std::exception& error) {
        Log::system(QString::fromUtf8(BoardStore::fatalOpenMessage) + ": " + QString::fromUtf8(error.what()));
        return 1;
    }
    QObject::connect(store.get(), &BoardStore::toastChanged, &app, [&store] {
        if (const auto& toast = store->toast())
            Log::info("[vantle] " + toast->message);
    });

    UserSession session;
    SyncEngine syncEngine(store->sharedDb(), SyncHTTPClient{ServiceConfig::serviceUrl()}, session);
    store->setSyncEngine(new SyncEngineAdapter(syncEngine));
    store->observeSession(session);

    QTimer::singleShot(0, &app, [&store, &session] { start(*store, session); });
    const int status = app.exec();
    store.reset();
    return status;
}
