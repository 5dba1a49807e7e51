#pragma once

#include "support/HttpTestServer.h"

#include "meetings/GranolaAuth.h"
#include "meetings/GranolaToken.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/WebAuthSession.h"

#include <QJsonDocument>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vantle::test {

// The items of an x-www-form-urlencoded body, decoded as a form decoder
// does ("+" is a blank), in order.
inline QList<std::pair<QString, QString>> formItems(const QByteArray& body) {
    QList<std::pair<QString, QString>> items;
    for (QByteArray item : body.split('&')) {
        item.replace('+', ' ');
        const qsizetype eq = item.indexOf('=');
        items.append({QUrl::fromPercentEncoding(item.left(eq)), QUrl::fromPercentEncoding(item.mid(eq + 1))});
    }
    return items;
}

// The answer of a fake Granola server: JSON with the reply's status.
inline QByteArray jsonAnswer(const HttpTestServer::Reply& reply) {
    return HttpTestServer::reply(reply.status, reply.body, {{"Content-Type", "application/json"}});
}

// A fake Granola OAuth server, the authorizer pointed at it, a fixed clock
// and a browser that only records what it is asked to open.
class GranolaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        oauth.setHandler([this](const HttpTestServer::Request& request) {
            if (request.path() == "/oauth2/register")
                return jsonAnswer(registerReply);
            if (request.path() == "/oauth2/token")
                return jsonAnswer(tokenReply);
            return jsonAnswer({404, {}});
        });
        qputenv("VANTLE_GRANOLA_OAUTH_URL", oauth.baseUrl().toUtf8());
        Clock::setSourceForTesting([this] { return now; });
        WebAuthSession::setBrowserOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    void TearDown() override {
        WebAuthSession::setBrowserOpener({});
        Clock::setSourceForTesting({});
    }

    // Stores raw JSON under the token key, as an older version may have.
    void storeTokenJson(const QByteArray& json) { defaults.setData(GranolaAuth::tokenDefaultsKey(), json); }

    GranolaToken tokenObtainedAt(double obtainedAt, qint64 expiresIn = 3600) {
        return GranolaToken{"at-old", QStringLiteral("rt-old"), "client-old", expiresIn, obtainedAt};
    }

    static QString stateOf(const QUrl& url) { return QUrlQuery(url).queryItemValue(QStringLiteral("state")); }

    double now = 1'700'000'000;
    HttpTestServer oauth;
    HttpTestServer::Reply registerReply{201, R"({"client_id":"client-1","client_name":"vantle"})"};
    HttpTestServer::Reply tokenReply{200, R"({"access_token":"at-new","refresh_token":"rt-new","expires_in":7200})"};
    Defaults& defaults = Defaults::standard();
    GranolaAuth auth{defaults};
    QList<QUrl> opened;
};

} // namespace vantle::test
