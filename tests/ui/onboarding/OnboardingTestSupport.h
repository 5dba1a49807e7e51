#pragma once

#include "account/UserSession.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "support/TaskProbe.h"
#include "support/TestUtil.h"
#include "ui/onboarding/DelayScheduler.h"
#include "ui/onboarding/OnboardingState.h"

#include "../../account/FakeKeychain.h"

#include <QCoroTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vantle::test {

// Time that moves only when the test says so.
class ManualDelays : public DelayScheduler {
public:
    void after(int ms, QObject* context, std::function<void()> work) override {
        m_pending.push_back({m_now + ms, QPointer<QObject>(context), std::move(work)});
    }
    // Moves time on by `ms` and runs what fell due, in order.
    void advance(int ms) {
        m_now += ms;
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
        while (!m_pending.empty() && m_pending.front().due <= m_now) {
            Pending next = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            if (next.context)
                next.work();
        }
    }

private:
    struct Pending {
        int due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    int m_now = 0;
    std::vector<Pending> m_pending;
};

// A sign-in that answers after a short wait with a set result or error.
// Its answers belong to the test that asked: the fixture waits for those
// still on their way before it ends.
struct FakeSignIn {
    std::optional<AuthService::CallbackResult> result = AuthService::CallbackResult{"at", "rt", "user-1", "ada@example.org"};
    std::function<void()> fail; // throws, when set
    int calls = 0;
    int running = 0;

    BrowserSignIn::SignInCall call() {
        return [this]() -> QCoro::Task<AuthService::CallbackResult> {
            ++calls;
            ++running;
            struct Done {
                int& running;
                ~Done() { --running; }
            } done{running};
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (fail)
                fail();
            co_return AuthService::CallbackResult(*result); // a copy: the task moves from what it returns
        };
    }
};

// A loaded board in memory and a session on a fake keychain.
class OnboardingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BoardStoreServices services;
        services.findClaudeExecutable = [] { return std::nullopt; };
        services.granolaTokenStored = [] { return false; };
        store = std::make_unique<BoardStore>(true, services);
        await(store->loadBoard());
        session = std::make_unique<UserSession>(KeychainStore(keychain, QStringLiteral("vantle")), defaults);
    }

    void TearDown() override {
        EXPECT_TRUE(waitUntil([this] { return signIn.running == 0; }, 5000)) << "a sign-in outlived its test";
    }

    OnboardingServices services() {
        OnboardingServices s;
        s.signIn = signIn.call();
        s.chimeLoader = [] { return OnboardingFlow::Chime(); };
        s.delays = &delays;
        s.registerServer = [this](LocalMCPServer&) { ++registrations; };
        s.reduceMotion = [this] { return reduceMotion; };
        return s;
    }
    std::unique_ptr<OnboardingState> makeState() {
        return std::make_unique<OnboardingState>(*session, *store, services());
    }

    FakeKeychain keychain;
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<UserSession> session;
    ManualDelays delays;
    FakeSignIn signIn;
    int registrations = 0;
    bool reduceMotion = false;
};

} // namespace vantle::test
