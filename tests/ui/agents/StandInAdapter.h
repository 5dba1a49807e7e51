#pragma once

// Claude Code for the built program of an x11 test: a `claude` that does
// nothing and the scripted stand-in adapter as "claude-agent-acp", in the
// test's ~/.local/bin. The adapter answers the handshake, then plays
// `afterHandshake`, recording what it reads to `record`.
#include "agents/AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace vantle::test {

// Whether the adapter is in place; `env` then names its script and record.
inline bool installStandInAdapter(QProcessEnvironment& env, const QByteArray& afterHandshake, const QString& record) {
    const QString bin = QDir::homePath() + "/.local/bin";
    QDir().mkpath(bin);
    writeScript(bin + "/claude", "exit 0\n");
    const QString script = QDir::homePath() + "/adapter-script.txt";
    writeFile(script, "reply {\"jsonrpc\":\"2.0\",\"id\":$ID,\"result\":{\"protocolVersion\":1}}\n"
                      "reply {\"jsonrpc\":\"2.0\",\"id\":$ID,\"result\":{\"sessionId\":\"s1\"}}\n" +
                          afterHandshake);
    env.insert("VANTLE_FAKE_ADAPTER_SCRIPT", script);
    env.insert("VANTLE_FAKE_ADAPTER_RECORD", record);
    return QFile::link(builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp");
}

} // namespace vantle::test
