#pragma once

// The baseline of the MCP benchmarks: a minimal server written with the
// official MCP TypeScript SDK (tests/interop/mcp/sdk-server.mjs), started
// beside ours in the same run.

#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdio>

namespace vantle::bench {

// Starts the SDK server on a free loopback port and returns the port, or 0
// with the reason printed. Its locked packages are installed first when
// missing, as `make test` does, so the baseline always runs.
inline quint16 startSdkServer(QProcess& node, const QString& interop, const QString& golden,
                              const QString& token) {
    const QString sdkPackage = interop + "/node_modules/@modelcontextprotocol/sdk/package.json";
    if (!QFile::exists(sdkPackage)) {
        QProcess npm;
        npm.setWorkingDirectory(interop);
        npm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        npm.start("npm", {"ci", "--no-audit", "--no-fund", "--loglevel=error"});
        if (!npm.waitForFinished(240000) || npm.exitStatus() != QProcess::NormalExit || npm.exitCode() != 0 ||
            !QFile::exists(sdkPackage)) {
            std::fprintf(stderr,
                         "mcp bench: `npm ci` in tests/interop/mcp failed; the SDK baseline cannot run\n");
            return 0;
        }
    }
    node.setWorkingDirectory(interop);
    node.start("node", {interop + "/sdk-server.mjs", golden, token});
    quint16 port = 0;
    while (port == 0 && node.waitForReadyRead(15000)) {
        const QByteArray line = node.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = quint16(line.mid(5).toUInt());
    }
    if (port == 0)
        std::fprintf(stderr, "mcp bench: the SDK server did not start: %s\n",
                     node.readAllStandardError().constData());
    return port;
}

// Ends the SDK server: it exits when its standard input closes.
inline void stopSdkServer(QProcess& node) {
    node.closeWriteChannel();
    if (!node.waitForFinished(3000))
        node.kill();
}

} // namespace vantle::bench
