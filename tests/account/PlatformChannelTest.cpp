// The platform pieces of the browser sign-in: the configuration place, the
// state added to the opened address, and the single-instance channel that
// brings a callback from a second launch to the running program.
#include "support/TaskProbe.h"
#include "platform/AppPaths.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"
#include "platform/WebAuthSession.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QLocalSocket>
#include <QSettings>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vantle;

TEST(ServiceConfig, AddressesComeFromTheFileOrTheEnvironmentAndMustBeSafe) {
    EXPECT_EQ(ServiceConfig::serviceUrl(), ""); // no built-in address
    EXPECT_EQ(ServiceConfig::authAnonKey(), "");
    {
        QSettings file(ServiceConfig::filePath(), QSettings::IniFormat);
        file.setValue("serviceUrl", "https://from-file.invalid/");
        file.setValue("authAnonKey", "file-key");
    }
    EXPECT_EQ(ServiceConfig::serviceUrl(), "https://from-file.invalid");
    EXPECT_EQ(ServiceConfig::authAnonKey(), "file-key");

    const std::pair<const char*, const char*> cases[] = {
        {"https://env.invalid//", "https://env.invalid"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://env.invalid", ""},          // plain http off loopback
        {"https://env.invalid/?a=1", ""},    // a base address has no query
        {"ftp://env.invalid", ""},
        {"not a url", ""},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        qputenv("VANTLE_SERVICE_URL", value);
        EXPECT_EQ(ServiceConfig::serviceUrl(), expected);
    }
    qputenv("VANTLE_AUTH_ANON_KEY", "env-key");
    EXPECT_EQ(ServiceConfig::authAnonKey(), "env-key");
    EXPECT_EQ(ServiceConfig::authUrl(), "");
    EXPECT_EQ(ServiceConfig::notConfiguredMessage("The hosted service's address", "serviceUrl"),
              "The hosted service's address is not set (serviceUrl in " + ServiceConfig::filePath() + ")");
}

TEST(WebAuthSession, AddsItsStateAndKeepsTheRestOfTheQueryAsItWas) {
    QList<QUrl> opened;
    WebAuthSession::setBrowserOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    WebAuthSession session;
    auto task = session.start(QUrl("https://auth.invalid/authorize?a=1%2B2&redirect_uri=vantle://cb&state=old"),
                              "vantle");
    ASSERT_EQ(opened.size(), 1);
    const QString query = opened[0].query(QUrl::FullyEncoded);
    ASSERT_TRUE(query.startsWith("a=1%2B2&redirect_uri=vantle://cb&state=")) << query.toStdString();
    const QString state = QUrlQuery(opened[0]).queryItemValue("state");
    EXPECT_NE(state, "old");
    EXPECT_FALSE(UrlSchemeRouter::route(QUrl("vantle://cb?code=x&state=old")));
    EXPECT_TRUE(UrlSchemeRouter::route(QUrl("VANTLE://cb?code=x&state=" + state)));
    EXPECT_EQ(test::await(std::move(task)).query(), "code=x&state=" + state);
    WebAuthSession::setBrowserOpener({});
}

TEST(UrlSchemeRouter, PicksTheProgramsUrlsOutOfLaunchArguments) {
    const QList<QUrl> urls =
        UrlSchemeRouter::urlsIn({"--flag", "vantle://cb?x=1", "https://example.invalid", "Vantle://other", ""});
    EXPECT_EQ(urls, (QList<QUrl>{QUrl("vantle://cb?x=1"), QUrl("Vantle://other")}));
}

TEST(SingleInstance, ASecondLaunchHandsItsUrlsToTheRunningOneAndStops) {
    const QString path = AppPaths::runtimeDir() + "/instance";
    SingleInstance running(path);
    ASSERT_TRUE(running.claim());
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    QSignalSpy received(&running, &SingleInstance::urlReceived);

    SingleInstance second(path);
    EXPECT_FALSE(second.claim({QUrl("vantle://cb?access_token=a%20b&state=s"), QUrl("vantle://two")}));
    ASSERT_TRUE(test::waitUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(received[0][0].toUrl(), QUrl("vantle://cb?access_token=a%20b&state=s"));
    EXPECT_EQ(received[1][0].toUrl(), QUrl("vantle://two"));

    SingleInstance third(path); // a plain relaunch only asks to be shown
    EXPECT_FALSE(third.claim());
    ASSERT_TRUE(test::waitUntil([&] { return activated.count() == 2; }));
    EXPECT_EQ(received.count(), 2);
}

TEST(SingleInstance, ASocketLeftByACrashIsTakenOver) {
    const QString path = AppPaths::runtimeDir() + "/instance";
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(path);
    EXPECT_TRUE(instance.claim());
    SingleInstance second(path);
    EXPECT_FALSE(second.claim());
}

TEST(SingleInstance, AnOversizedMessageIsDropped) {
    const QString path = AppPaths::runtimeDir() + "/instance";
    SingleInstance running(path);
    ASSERT_TRUE(running.claim());
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    QSignalSpy received(&running, &SingleInstance::urlReceived);

    QLocalSocket peer;
    peer.connectToServer(path);
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write("vantle://big?" + QByteArray(128 * 1024, 'x') + "\n");
    while (peer.bytesToWrite() > 0) {
        QCoreApplication::processEvents();
        if (!peer.waitForBytesWritten(100) && peer.state() != QLocalSocket::ConnectedState)
            break;
    }
    peer.disconnectFromServer();
    test::spin(300);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(received.count(), 0);
}
