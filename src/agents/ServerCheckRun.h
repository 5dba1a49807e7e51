#pragma once

#include <QObject>
#include <QString>

#include <chrono>

namespace vantle {

// The check a session makes of Claude Code's own MCP servers as it opens:
// `claude mcp list` in the session's folder, found off the GUI thread and
// ended with its group past its time-out. It says the sign-in note the list
// yields, if any; a cut-off or failed list says nothing. It goes by itself
// when done; a list still running ends with its group when it goes. GUI
// thread only.
class ServerCheckRun : public QObject {
    Q_OBJECT
public:
    ServerCheckRun(std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~ServerCheckRun() override;

    void start(const QString& workspace);

signals:
    void noteReady(const QString& note);

private:
    void runList(const QString& claude, const QString& workspace);

    std::chrono::milliseconds m_timeout;
};

} // namespace vantle
