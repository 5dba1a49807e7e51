#pragma once

#include "AgentTestUtil.h"
#include "agents/ACPSessionController.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace vantle::test {

// Claude Code as the session controller finds it: a stand-in `claude` and
// the scripted fake adapter as "claude-agent-acp", both in ~/.local/bin,
// with PATH cut down so that nothing else is found. Returns that folder.
inline QString installStandInClaudeCode() {
    const QString bin = QDir::homePath() + "/.local/bin";
    QDir().mkpath(bin);
    qputenv("PATH", "/usr/bin:/bin");
    writeScript(bin + "/claude",
                "[ \"$1 $2\" = 'mcp list' ] && cat \"$HOME/mcp-list.txt\" 2>/dev/null\nexit 0\n");
    QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp");
    return bin;
}

// The fake adapter's script for its next start.
inline void scriptFakeAdapter(const QStringList& commands) {
    const QString path =
        writeFile(sandboxRoot() + "/adapter-script.txt", commands.join('\n').toUtf8() + "\n", 0644);
    qputenv("VANTLE_FAKE_ADAPTER_SCRIPT", path.toUtf8());
}

// A session fixture with Claude Code installed as above, recording what the
// adapter reads.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bin = installStandInClaudeCode();
        recordPath = sandboxRoot() + "/adapter-record.txt";
        qputenv("VANTLE_FAKE_ADAPTER_RECORD", recordPath.toUtf8());
    }

    void installAdapter() { QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp"); }
    void removeAdapter() { QFile::remove(bin + "/claude-agent-acp"); }

    // The adapter's script for its next start.
    void script(const QStringList& commands) { scriptFakeAdapter(commands); }

    // Lines the adapter read, parsed; facts it recorded are skipped.
    QList<QJsonObject> received() const {
        QList<QJsonObject> messages;
        for (const QString& line : readLines(recordPath)) {
            if (line.startsWith('{'))
                messages.append(QJsonDocument::fromJson(line.toUtf8()).object());
        }
        return messages;
    }

    // The value the adapter recorded after `key` ("pid 12" gives 12).
    qint64 recordedNumber(const QString& key) const {
        for (const QString& line : readLines(recordPath)) {
            if (line.startsWith(key + " "))
                return line.mid(key.size() + 1).toLongLong();
        }
        return 0;
    }

public:
    static Card card() {
        Card c;
        c.id = "C1";
        c.title = "Write the docs";
        c.description = QString("Cover the set-up");
        return c;
    }

    // initialize and session/new answered, with these modes offered.
    static QStringList handshake(const QString& modesJson = kModes) {
        return {
            R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"protocolVersion":1}})",
            R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"sessionId":"s1","modes":{"currentModeId":"default",)"
            R"("availableModes":)" +
                modesJson + "}}}",
        };
    }

    static QString update(const QString& updateJson) {
        return R"(out {"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s1","update":)" +
               updateJson + "}}";
    }
    static QString permission(int id, const QString& toolCallJson,
                              const QString& optionsJson = kAllowAndReject) {
        return "out {\"jsonrpc\":\"2.0\",\"id\":" + QString::number(id) +
               R"(,"method":"session/request_permission","params":{"sessionId":"s1","toolCall":)" +
               toolCallJson + R"(,"options":)" + optionsJson + "}}";
    }
    static QString reply(int id, const QString& resultJson) {
        return "out {\"jsonrpc\":\"2.0\",\"id\":" + QString::number(id) + ",\"result\":" + resultJson + "}";
    }

    static inline const QString kModes =
        R"([{"id":"default","name":"Always Ask"},{"id":"acceptEdits","name":"Accept Edits"},)"
        R"({"id":"plan","name":"Plan Mode","description":"Plan first"}])";
    static inline const QString kAllowAndReject =
        R"([{"optionId":"once","name":"Allow","kind":"allow_once"},)"
        R"({"optionId":"always","name":"Always","kind":"allow_always"},)"
        R"({"optionId":"reject","name":"Reject","kind":"reject_once"}])";

protected:
    QString bin;
    QString recordPath;
};

} // namespace vantle::test
