#pragma once

// The program itself in a process of its own, for the benchmarks that call
// its local MCP server from outside as agents do and read its memory from
// /proc: its start on a home of the bench's own, its tool calls, its
// resident memory.

#include "BenchSupport.h"
#include "LoopbackHttp.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

namespace vantle::bench {

// A figure of /proc/<pid>/status in kB ("VmRSS", "RssAnon"); -1 when it
// cannot be read.
inline qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(status.readAll());
    return text.section(QLatin1String(field) + u':', 1).section("kB", 0, 0).trimmed().toLongLong();
}

// The resident memory of process `pid`, in kB.
inline qint64 residentKb(qint64 pid) { return statusKb(pid, "VmRSS"); }

inline QByteArray toolCall(const QString& tool, const QJsonObject& arguments) {
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", 1},
                                     {"method", "tools/call"},
                                     {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}})
        .toJson(QJsonDocument::Compact);
}

// The text of a tool call's answer.
inline QString answerText(const QByteArray& response) {
    return QJsonDocument::fromJson(responseBody(response))
        .object()["result"]
        .toObject()["content"]
        .toArray()
        .first()
        .toObject()["text"]
        .toString();
}

// Points this process, and the program it starts, at `home`. Call before
// the application object is made.
inline void useBenchHome(const QString& home) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    qputenv("HOME", home.toUtf8());
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
}

// A note of about 6 MB, with quotes, back slashes, tabs and accents in
// every line, written as big.md in the default notes folder under `home`
// (which the program registers at its first start); its text, empty when it
// could not be written.
inline QByteArray writeBigNote(const QString& home) {
    const QString notes = home + "/Documents/vantle";
    QDir().mkpath(notes);
    QByteArray note;
    for (int i = 0; note.size() < 6'000'000; ++i)
        note += "Line " + QByteArray::number(i) + ": a \"quoted\" word, a back\\slash, a\ttab, caf\xc3\xa9.\n";
    QFile file(notes + "/big.md");
    if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size())
        return {};
    return note;
}

// The program off screen, with no session bus, on a free loopback port.
class ProgramProcess {
public:
    explicit ProgramProcess(const char* binary) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTLE_MCP_PORT", QString::number(m_port));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-bench-bus");
        env.insert("PATH", "/usr/bin:/bin");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(besideBench(binary));
    }
    ~ProgramProcess() { quit(); }

    // Whether its server answers, within a minute, with the token read.
    bool waitForServer() {
        if (!m_process.waitForStarted(30000))
            return false;
        QByteArray response;
        const QByteArray health = "GET /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n\r\n";
        for (int i = 0; i < 600 && !roundTrip(m_port, health, response); ++i)
            QThread::msleep(100);
        QFile tokenFile(AppPaths::dataDir() + "/mcp.token");
        if (!tokenFile.open(QIODevice::ReadOnly))
            return false;
        m_token = tokenFile.readAll().trimmed();
        return !m_token.isEmpty();
    }
    // The request of one tool call.
    QByteArray post(const QString& tool, const QJsonObject& arguments = {}) const {
        return mcpPost(m_port, m_token, toolCall(tool, arguments));
    }
    // One tool call; its answer's text, empty when it failed.
    QString call(const QString& tool, const QJsonObject& arguments = {}) const {
        QByteArray response;
        return roundTrip(m_port, post(tool, arguments), response) ? answerText(response) : QString();
    }
    // The id of the indexed note at `path`, waiting up to a minute for it.
    QString fileId(const QString& path) const {
        for (int i = 0; i < 600; ++i) {
            const QJsonArray files = QJsonDocument::fromJson(call("list_files").toUtf8()).object()["files"].toArray();
            for (const QJsonValue& file : files)
                if (file.toObject()["path"].toString() == path)
                    return file.toObject()["id"].toString();
            QThread::msleep(100);
        }
        return {};
    }
    qint64 pid() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    qint64 residentKb() const { return bench::residentKb(pid()); }
    // What of it is the program's own (its heaps, not its code or files).
    qint64 anonymousKb() const { return statusKb(pid(), "RssAnon"); }
    // As the Quit command does; waits for the process to end.
    void quit() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_token;
};

} // namespace vantle::bench
