/*
 * Builds the objects that the profile tests work on, fresh for each test, in SetUp. The session,
 * the updater and the shortcut settings get the same Defaults object, so a value written through
 * one can be read back through another or straight from it. A test starts signed out and calls
 * signIn when it needs an account. To follow a sign-out it puts a RecordingEngine in the store and
 * compares the engine's log. Screens are kept as pictures through save, whose file name carries
 * the colour scheme in use.
 */
#pragma once

#include "account/UpdaterController.h"
#include "account/UserSession.h"
#include "capture/ShortcutSettings.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/SyncEngineRef.h"
#include "support/SettledGrab.h"
#include "support/TaskProbe.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"

#include "../../account/FakeKeychain.h"

#include <QCoroTimer>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// A sync engine that writes down when it was stopped and whether the
// session was still signed in at that moment.
class RecordingEngine : public SyncEngineRef {
public:
    // Both arguments are kept as references, so the log and the session must outlive the engine.
    RecordingEngine(QStringList& log, UserSession& session) : m_log(log), m_session(session) {}
    bool syncEnabled() const override { return m_session.syncEnabled(); }
    // There is no database to return: a test that reaches this call ends the whole test program.
    DatabaseManager& database() override { std::abort(); }
    void enqueue(const QString&, const QString&, const QString&, const std::optional<QString>&) override {}
    QCoro::Task<void> enqueueSnapshot() override { co_return; }
    QCoro::Task<void> stop() override {
        // The flag prints as 1 or 0. "stop signedIn=0" tells that the session was cleared before
        // the engine was stopped.
        m_log << QStringLiteral("stop signedIn=%1").arg(m_session.isSignedIn());
        co_return;
    }

private:
    QStringList& m_log;
    UserSession& m_session;
};

// An in-memory seeded board, a session on a fake keychain, an updater that
// never fetches and the capture shortcut's settings, all on one Defaults.
class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        BoardStoreServices services;
        services.findClaudeExecutable = [] { return std::nullopt; };
        // Reads the member at call time, so a test may flip it after SetUp and refresh the
        // integrations.
        services.granolaTokenStored = [this] { return granolaTokenStored; };
        services.makeMCPServer = {};
        store = std::make_unique<BoardStore>(true, services);
        await(store->loadBoard());
        session = std::make_unique<UserSession>(KeychainStore(keychain, QStringLiteral("vantle")), defaults);
        updater = std::make_unique<UpdaterController>(
            Updater::Configuration{}, [](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray(); }, defaults);
        shortcuts = std::make_unique<ShortcutSettings>(defaults);
    }

    // Pass std::nullopt for the name or the e-mail to sign in without it; the tokens and the user
    // id are the same in both cases.
    void signIn(std::optional<QString> displayName = QStringLiteral("ada lovelace"),
                std::optional<QString> email = QStringLiteral("ada@example.com")) {
        session->setAccessToken(QStringLiteral("access-1"));
        session->setRefreshToken(QStringLiteral("refresh-1"));
        session->setUserId(QStringLiteral("user-1"));
        session->setDisplayName(displayName);
        session->setEmail(email);
    }

    static QString screenshotPath(const QString& screen, const QString& state) {
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        const QString scheme = Appearance::shared().scheme() == ColorScheme::dark ? "dark" : "light";
        // Screen "about" and state "rest", drawn dark, give about-rest-dark.png.
        return dir + screen + u'-' + state + u'-' + scheme + QStringLiteral(".png");
    }
    // Once laid out and still: a label given a longer text is only widened
    // by the layout pass that follows.
    static void save(QWidget& widget, const QString& screen, const QString& state) {
        const QImage image = settledGrab(widget);
        EXPECT_TRUE(image.save(screenshotPath(screen, state)));
    }

    bool granolaTokenStored = false;
    FakeKeychain keychain;
    // Declared before the objects built on it: members are destroyed in reverse order, so it
    // outlives them.
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<UpdaterController> updater;
    std::unique_ptr<ShortcutSettings> shortcuts;
};

} // namespace vantle::test
