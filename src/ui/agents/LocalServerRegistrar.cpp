#include "LocalServerRegistrar.h"

#include "agents/LocalServerRegistration.h"
#include "mcp/LocalMCPServer.h"

namespace vantle {

namespace {

bool g_running = false;

LocalServerRegistrar::Register& registerFunction() {
    static LocalServerRegistrar::Register function;
    return function;
}

} // namespace

bool LocalServerRegistrar::start(const LocalMCPServer* server) {
    if (!server || g_running)
        return false;
    g_running = true;
    // The port under the server's state lock; the token is fixed at creation.
    run(server->actualPort(), server->authToken());
    return true;
}

bool LocalServerRegistrar::isRunning() { return g_running; }

void LocalServerRegistrar::setRegister(Register registerServer) { registerFunction() = std::move(registerServer); }

QCoro::Task<void> LocalServerRegistrar::run(quint16 port, QString token) {
    // Copied: a test may swap the function while this one runs.
    const Register registerServer = registerFunction();
    if (registerServer) {
        auto registering = registerServer(port, token);
        co_await registering;
    } else {
        auto registering = registerLocalMCPServer(port, token);
        co_await registering;
    }
    g_running = false;
}

} // namespace vantle
