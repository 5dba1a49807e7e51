#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace vantle {

class BoardStore;
class Defaults;
class UserSession;

// How long the registration waits for the server's port.
struct StartupTiming {
    int passes = 20;
    int sleepMs = 200;
};

// The work the program does once at launch, from main() whatever windows
// are open: bind the store to the session, load and seed the board, start
// the local MCP server, then (not awaited) index the registered folders,
// tidy what saves cut short left in them, and register the server with
// the agent's command-line tool once its port is known (a server that could
// not start, once a later try succeeds).
class StartupTask {
public:
    // Registers the server with the agent tool (port, bearer token).
    using Registrar = std::function<QCoro::Task<bool>(quint16, QString)>;

    using Timing = StartupTiming;

    static QCoro::Task<void> run(QPointer<BoardStore> store, UserSession& session, Defaults& defaults,
                                 Registrar registrar, Timing timing = {});

    // Reads the server's port up to `passes` times, sleeping after each read
    // of 0, then registers with the port and token it finds (a port still 0
    // registers nothing). Nothing without a running server.
    static QCoro::Task<void> registerWhenListening(QPointer<BoardStore> store, Registrar registrar, Timing timing);

    // What saves cut short by the last run's end left in the registered
    // folders is removed, or kept as a copy on record and told of in a
    // toast.
    static QCoro::Task<void> tidyFolders(QPointer<BoardStore> store, Defaults& defaults);
};

} // namespace vantle
