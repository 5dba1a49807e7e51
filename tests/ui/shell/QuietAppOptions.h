#pragma once

#include "support/LocalServerSupport.h"
#include "ui/shell/VantleApp.h"

#include <QCoroTask>

namespace vantle::test {

// The whole program for a test: its server on a free loopback port, and a
// registration with the agent tools that succeeds without touching them.
inline VantleApp::Options quietAppOptions() {
    VantleApp::Options options;
    options.mcpPort = freeLoopbackPort();
    options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
    return options;
}

} // namespace vantle::test
