#pragma once

// The running program's MCP server as an agent reaches it: on its loopback
// port, with the token the program wrote into the test's HOME, one tool
// call at a time.
#include "TestUtil.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace vantle::test {

class ProgramMcp {
public:
    explicit ProgramMcp(quint16 port) : m_port(port) {}
    // A server of the test's own, with its token.
    ProgramMcp(quint16 port, QString token) : m_port(port), m_token(std::move(token)) {}

    // One tool of the server; the text of its answer, empty when none came.
    QString callTool(const QString& name, const QJsonObject& arguments = {}) {
        if (m_token.isEmpty()) {
            QFile file(AppPaths::dataDir() + "/mcp.token");
            if (file.open(QIODevice::ReadOnly))
                m_token = QString::fromUtf8(file.readAll()).trimmed();
        }
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Accept", "application/json, text/event-stream");
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        const QJsonObject body{{"jsonrpc", "2.0"},
                               {"id", ++m_rpcId},
                               {"method", "tools/call"},
                               {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
        QNetworkReply* reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        const QJsonObject result =
            QJsonDocument::fromJson(reply->readAll()).object().value("result").toObject();
        reply->deleteLater();
        return result.value("content").toArray().first().toObject().value("text").toString();
    }

private:
    quint16 m_port;
    QString m_token;
    int m_rpcId = 0;
    QNetworkAccessManager m_network;
};

} // namespace vantle::test
