#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vantle {

class LocalMCPServer;

// Registers the local MCP server with Claude Code's command-line app once an
// agent tool is found ready. One registration runs at a time: a request
// while one runs is dropped (the port and token it registers never change
// while the server lives). The result is not shown anywhere.
class LocalServerRegistrar {
public:
    using Register = std::function<QCoro::Task<bool>(quint16 port, QString token)>;

    // Starts a registration of `server` unless there is no server or one
    // already runs; true when it started one. GUI thread only.
    static bool start(const LocalMCPServer* server);
    static bool isRunning();

    // Replaces registerLocalMCPServer (tests); an empty function restores it.
    static void setRegister(Register registerServer);

private:
    static QCoro::Task<void> run(quint16 port, QString token);
};

} // namespace vantle
