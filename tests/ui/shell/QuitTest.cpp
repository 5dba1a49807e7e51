// The Quit menu command of the composition root: it stops a running agent
// (its adapter process is gone afterwards), takes no agent call from then
// on, and finishes the keychain work of a sign-out or sign-in first.
#include "../../agents/AgentTestUtil.h"
#include "QuietAppOptions.h"
#include "support/LocalServerSupport.h"
#include "support/PrivateKeyring.h"
#include "support/TaskProbe.h"
#include "support/TestUtil.h"

#include "account/SyncKeyItem.h"
#include "account/UserSession.h"
#include "agents/ACPClient.h"
#include "agents/ACPSessionController.h"
#include "agents/AgentSessionRegistry.h"
#include "mcp/LocalMCPServer.h"
#include "model/DatabaseManager.h"
#include "platform/Keychain.h"
#include "platform/ServiceConfig.h"
#include "store/BoardStore.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

QAction* menuAction(QMenuBar* bar, const QString& text) {
    for (QAction* menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* action : menu->menu()->actions()) {
            if (QString(action->text()).remove(u'&') == text)
                return action;
        }
    }
    return nullptr;
}

TEST(AppQuit, QuitFromTheMenuStopsTheAgentAndLeavesNoAdapter) {
    // The scripted adapter where the session controller looks for it.
    const QString bin = QDir::homePath() + "/.local/bin";
    QDir().mkpath(bin);
    qputenv("PATH", "/usr/bin:/bin");
    writeScript(bin + "/claude", "exit 0\n");
    QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp");
    const QString record = sandboxRoot() + "/quit-adapter-record.txt";
    qputenv("VANTLE_FAKE_ADAPTER_RECORD", record.toUtf8());
    const QString script = writeFile(sandboxRoot() + "/quit-adapter-script.txt", "ignoreterm\npid\nreadeof\n");
    qputenv("VANTLE_FAKE_ADAPTER_SCRIPT", script.toUtf8());

    VantleApp app(test::quietAppOptions());
    app.openMainWindow();
    ASSERT_TRUE(app.mainWindow());

    Card card;
    card.id = "C1";
    card.title = "Write the docs";
    AgentSessionRegistry::shared().controller("C1")->start(card, scratchDir("quit-workspace"), std::nullopt);
    qint64 pid = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& line : readLines(record)) {
            if (line.startsWith("pid "))
                pid = line.mid(4).toLongLong();
        }
        return pid > 0;
    }));
    ASSERT_TRUE(AgentSessionRegistry::shared().isRunning("C1"));
    ASSERT_FALSE(processReaped(pid));

    QAction* quit = menuAction(app.mainWindow()->menuBar(), "Quit vantle");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    quit->trigger();

    EXPECT_FALSE(AgentSessionRegistry::shared().isRunning("C1"));
    // The adapter ignores SIGTERM: it is killed after its grace period.
    EXPECT_TRUE(AgentSessionRegistry::waitForStoppedAdapters(ACPClient::kStopGraceMs + 5000));
    EXPECT_TRUE(processReaped(pid));
}

// Chooses Quit vantle from the main window's menu and runs the event loop
// until the quit ends it (false when it has not within `limitMs`).
bool quitFromTheMenu(VantleApp& app, int limitMs = 20000) {
    app.openMainWindow();
    QAction* quit = app.mainWindow() ? menuAction(app.mainWindow()->menuBar(), "Quit vantle") : nullptr;
    EXPECT_TRUE(quit);
    if (!quit)
        return false;
    bool ended = true;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&ended] {
        ended = false;
        QCoreApplication::exit(1);
    });
    limit.start(limitMs);
    quit->trigger();
    QCoreApplication::exec();
    return ended;
}

// One JSON-RPC call over its own connection, on a thread of its own while
// this one turns its event loop; the raw answer, or nothing when the
// connection was refused or closed unanswered.
QByteArray callServer(quint16 port, const QString& token, const QByteArray& body) {
    QByteArray received;
    std::atomic<bool> done{false};
    std::thread caller([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(3000)) {
            socket.write("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nAuthorization: Bearer " + token.toUtf8() +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket.waitForBytesWritten(3000);
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
                received += socket.readAll();
            received += socket.readAll();
        }
        done = true;
    });
    waitUntil([&] { return done.load(); }, 15000);
    caller.join();
    return received;
}

QByteArray createTask(const QString& title) {
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", 1},
                                     {"method", "tools/call"},
                                     {"params", QJsonObject{{"name", "create_task"},
                                                            {"arguments", QJsonObject{{"title", title}}}}}})
        .toJson(QJsonDocument::Compact);
}

int cardsTitled(BoardStore& store, const QString& title) {
    int count = 0;
    for (const Card& card : store.db().fetchAllCards())
        count += card.title == title;
    return count;
}

// An agent's create_task sent once Quit has been chosen is refused and
// stores nothing; the same call just before is served.
TEST(AppQuit, AnAgentCallSentAfterQuitIsRefusedAndStoresNothing) {
    qputenv("PATH", "/usr/bin:/bin");
    VantleApp app(test::quietAppOptions());
    app.launch();
    ASSERT_TRUE(waitUntil([&] { return app.startupDone() && app.store().mcpServer(); }, 20000));
    const quint16 port = app.store().mcpServer()->actualPort();
    const QString token = app.store().mcpServer()->authToken();
    const QByteArray before = callServer(port, token, createTask("before the quit"));
    ASSERT_TRUE(before.startsWith("HTTP/1.1 200 OK")) << before.toStdString();
    ASSERT_EQ(cardsTitled(app.store(), "before the quit"), 1);

    QAction* quit = menuAction(app.mainWindow()->menuBar(), "Quit vantle");
    ASSERT_TRUE(quit);
    quit->trigger();
    const QByteArray after = callServer(port, token, createTask("after the quit"));
    EXPECT_FALSE(after.contains("\"result\"")) << after.toStdString();
    spin(300);
    EXPECT_EQ(cardsTitled(app.store(), "after the quit"), 0);
}

// The keychain's items, read back after the program has gone.
struct KeychainItems {
    std::optional<QByteArray> access, refresh, api, syncKey;

    static KeychainItems read() {
        Keychain& keychain = Keychain::system();
        const QString service = ServiceConfig::bundleIdentifier();
        const auto item = [&](const QString& itemService, const QString& account) -> std::optional<QByteArray> {
            const Keychain::ReadResult result = test::await(keychain.read(itemService, account));
            if (result.status != Keychain::Success)
                return std::nullopt;
            return result.data;
        };
        const SyncKeyItem::Query sync = SyncKeyItem(keychain).syncKeyQuery();
        return {item(service, "supabaseAccessToken"), item(service, "supabaseRefreshToken"),
                item(service, "vantleApiToken"), item(sync.service, sync.account)};
    }
    bool operator==(const KeychainItems&) const = default;
};

void PrintTo(const KeychainItems& items, std::ostream* out) {
    for (const auto& item : {items.access, items.refresh, items.api, items.syncKey})
        *out << (item ? item->toStdString() : std::string("-")) << ' ';
}

// Sign-out and sign-in write the keychain in the background; Quit chosen
// while those writes still wait lets them finish, so the next start loads
// what the person left, not the tokens of before.
TEST(AppQuit, QuitFinishesTheKeychainWorkOfASignOutOrSignIn) {
    if (!PrivateKeyring::installed())
        GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon";
    if (PrivateKeyring::ranWithOwnKeyring())
        return;
    qputenv("PATH", "/usr/bin:/bin");
    Keychain& keychain = Keychain::system();
    const QString service = ServiceConfig::bundleIdentifier();
    const SyncKeyItem::Query sync = SyncKeyItem(keychain).syncKeyQuery();

    struct Case {
        const char* name;
        bool signedInBefore;
        std::function<void(UserSession&)> change;
        KeychainItems after;
    };
    const Case cases[] = {
        {"sign-out", true, [](UserSession& session) { session.clearSession(); }, {}},
        {"sign-in", false,
         [](UserSession& session) {
             session.setAccessToken(QStringLiteral("new access"));
             session.setRefreshToken(QStringLiteral("new refresh"));
             session.setApiToken(QStringLiteral("new api"));
             session.setUserId(QStringLiteral("user-2"));
         },
         {QByteArray("new access"), QByteArray("new refresh"), QByteArray("new api"), std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedInBefore) {
            for (const auto& [account, value] : {std::pair{"supabaseAccessToken", "old access"},
                                                 {"supabaseRefreshToken", "old refresh"},
                                                 {"vantleApiToken", "old api"}})
                ASSERT_EQ(test::await(keychain.write(service, account, value)), Keychain::Success);
            ASSERT_EQ(test::await(keychain.write(sync.service, sync.account, "old sync key")), Keychain::Success);
        }
        auto app = std::make_unique<VantleApp>(test::quietAppOptions());
        ASSERT_TRUE(waitUntil([&] { return app->session().isLoaded(); }, 10000));
        EXPECT_EQ(app->session().refreshToken().has_value(), c.signedInBefore);
        c.change(app->session());
        ASSERT_TRUE(app->session().hasPendingKeychainWork()) << "the quit comes too late to tell";
        EXPECT_TRUE(quitFromTheMenu(*app));
        // As main() ends once the event loop has.
        app.reset();
        EXPECT_EQ(KeychainItems::read(), c.after);
    }
}

// A keyring that does not answer (here: stopped) keeps the quit waiting no
// longer than its bound.
TEST(AppQuit, AKeyringThatDoesNotAnswerHoldsTheQuitOnlyForItsBound) {
    if (!PrivateKeyring::installed())
        GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon";
    if (PrivateKeyring::ranWithOwnKeyring())
        return;
    qputenv("PATH", "/usr/bin:/bin");
    const pid_t keyring = pid_t(qEnvironmentVariable("VANTLE_TEST_KEYRING_PID").toLongLong());
    ASSERT_GT(keyring, 0);
    VantleApp::Options options = test::quietAppOptions();
    options.keychainWaitAtQuit = std::chrono::milliseconds(1000);
    auto app = std::make_unique<VantleApp>(options);
    ASSERT_TRUE(waitUntil([&] { return app->session().isLoaded(); }, 10000));

    ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
    const auto resume = qScopeGuard([keyring] { ::kill(keyring, SIGCONT); });
    app->session().setAccessToken(QStringLiteral("never answered"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(quitFromTheMenu(*app, 15000));
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), 4000);
    app.reset();
}

} // namespace
