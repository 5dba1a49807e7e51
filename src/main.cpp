// The desktop program: one running instance per user, its windows and tray
// item, the board, and the local MCP server for agents.

#include "agents/RunningGroups.h"
#include "platform/AppPaths.h"
#include "platform/IdleMemoryRelease.h"
#include "platform/Log.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"
#include "ui/components/Fonts.h"
#include "ui/shell/DisplayCheck.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/shell/VantleApp.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace vantle;

namespace {

int g_signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    // Nothing else is async-signal-safe here; the event loop does the rest.
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM quit as the Quit command does: agent sessions stopped,
// then the event loop ends and the store and server shut down in order.
void quitOnStopSignals(VantleApp& vantle) {
    if (::pipe(g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &vantle);
    QObject::connect(notifier, &QSocketNotifier::activated, &vantle, [&vantle] {
        char byte;
        [[maybe_unused]] auto read = ::read(g_signalPipe[0], &byte, 1);
        vantle.quit();
    });
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto message = DisplayCheck::missingDisplayMessage(QProcessEnvironment::systemEnvironment(),
                                                                 argumentsOf(argc, argv))) {
        std::fprintf(stderr, "%s\n", qPrintable(*message));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantle"));
    QApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vantle"));
    // Closing every window leaves the tray item and the server running.
    QApplication::setQuitOnLastWindowClosed(false);
    Q_INIT_RESOURCE(vantle);
    QApplication::setStyle(new ApplicationStyle);

    SingleInstance instance;
    if (!instance.claim(UrlSchemeRouter::urlsIn(app.arguments())))
        return 0;

    // Agents a killed run of ours left behind end now; ours are kept track of.
    if (const int ended = RunningGroups::keepRecord(AppPaths::dataDir() + QStringLiteral("/running-groups")))
        Log::info(QStringLiteral("[Agents] Ended %1 processes left by the last run").arg(ended));

    // Both are waited for on the first turn, before the main window shows;
    // they load on worker threads while the rest starts.
    SecretServiceKeychain::preloadBackend();
    Fonts::preloadDatabase();
    Fonts::installApplicationFont();

    VantleApp::Options options;
    options.arguments = app.arguments();
    bool portGiven = false;
    const uint port = qEnvironmentVariable("VANTLE_MCP_PORT").toUInt(&portGiven);
    if (portGiven && port > 0 && port <= 65535)
        options.mcpPort = quint16(port);

    auto* vantle = new VantleApp(options);
    vantle->attachSingleInstance(instance);
    // URLs given at this launch (a browser opened the program).
    for (const QUrl& url : UrlSchemeRouter::urlsIn(app.arguments()))
        UrlSchemeRouter::route(url);
    quitOnStopSignals(*vantle);
    vantle->launch();
    // What a long session freed goes back to the system once it is quiet.
    IdleMemoryRelease memoryRelease;

    const int status = app.exec();
    delete vantle;
    return status;
}
