/*
 * Checks an AgentSessionRegistry against scripted adapters: which controller it hands out for a
 * card id, when it calls a card running, and how its revision moves. A test sets the adapter's
 * behaviour with script() before launch() starts a controller, then waits for a phase or a
 * recorded process id. Looking up a controller leaves the revision alone, while stopAndRemove()
 * and stopAll() raise it.
 */
#include "agents/AgentSessionRegistry.h"

#include "SessionFixture.h"

#include <QElapsedTimer>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

class AgentSessionRegistryTest : public test::SessionFixture {
protected:
    // Starts the controller directly, with no call to the registry, so isRunning() has to learn of
    // the start from the controller itself.
    void launch(ACPSessionController* controller) {
        controller->start(card(), test::scratchDir("workspace"), std::nullopt);
    }

    AgentSessionRegistry registry;
};

TEST_F(AgentSessionRegistryTest, KeepsOneControllerPerCardUntilItIsRemoved) {
    ACPSessionController* first = registry.controller("C1");
    EXPECT_EQ(registry.controller("C1"), first);
    EXPECT_NE(registry.controller("C2"), first);
    EXPECT_EQ(registry.revision(), 0);
    EXPECT_FALSE(registry.isRunning("C1"));
    EXPECT_FALSE(registry.isRunning("never seen"));

    int signalled = 0;
    QObject::connect(&registry, &AgentSessionRegistry::revisionChanged, [&] { ++signalled; });
    // An id with no controller still raises the revision, which is why removing C1 below brings it
    // to 2 and not 1.
    registry.stopAndRemove("never seen");
    EXPECT_EQ(registry.revision(), 1);
    // Marks the old controller. An empty transcript then proves that C1 got a new one; comparing
    // pointers would not, as a freed address may be used again.
    first->appendItem(ACPSessionController::TranscriptItem::Kind::of(
                          ACPSessionController::TranscriptItem::Kind::Case::info),
                      "old run");
    registry.stopAndRemove("C1");
    EXPECT_EQ(registry.revision(), 2);
    EXPECT_EQ(signalled, 2);
    ACPSessionController* fresh = registry.controller("C1");
    EXPECT_EQ(fresh->phase().kind, PhaseKind::idle);
    EXPECT_TRUE(fresh->transcript().isEmpty());
    EXPECT_EQ(&AgentSessionRegistry::shared(), &AgentSessionRegistry::shared());
}

TEST_F(AgentSessionRegistryTest, RunningMeansLaunchingRunningOrWaitingForPermission) {
    // The closing sleep keeps the adapter from ending by itself, so isRunning() turns false
    // because of the ready phase and not because of an exit.
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"});
    ACPSessionController* controller = registry.controller("C1");
    launch(controller);
    EXPECT_EQ(controller->phase().kind, PhaseKind::launching);
    EXPECT_TRUE(registry.isRunning("C1"));
    ASSERT_TRUE(test::waitUntil([&] { return controller->phase().kind == PhaseKind::ready; }));
    EXPECT_FALSE(registry.isRunning("C1"));
    controller->stop();
    EXPECT_FALSE(registry.isRunning("C1"));

    removeAdapter();
    launch(controller);
    EXPECT_EQ(controller->phase().kind, PhaseKind::failed);
    EXPECT_FALSE(registry.isRunning("C1"));
}

// Adapters that ignore SIGTERM: stopAll still returns at once, and the way
// out can wait until both have been killed and reaped.
TEST_F(AgentSessionRegistryTest, StopAllEndsEveryAdapterAndCountsOnce) {
    // SIGTERM is ignored before the pid is recorded, so once a test can read the pid, the adapter
    // is sure to sit out its grace period.
    script({"ignoreterm", "pid", "readeof"});
    launch(registry.controller("C1"));
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }));
    const qint64 first = recordedNumber("pid");
    // Without this the next wait would be met at once by the first adapter's pid.
    QFile::remove(recordPath);
    launch(registry.controller("C2"));
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }));
    const qint64 second = recordedNumber("pid");
    EXPECT_TRUE(registry.isRunning("C1") && registry.isRunning("C2"));

    QElapsedTimer took;
    took.start();
    registry.stopAll();
    EXPECT_LT(took.elapsed(), ACPClient::kStopGraceMs / 4);
    EXPECT_EQ(registry.revision(), 1);
    EXPECT_TRUE(AgentSessionRegistry::waitForStoppedAdapters(ACPClient::kStopGraceMs + 5000));
    EXPECT_GE(took.elapsed(), ACPClient::kStopGraceMs - 100) << "each adapter got its grace period";
    EXPECT_TRUE(test::processReaped(first));
    EXPECT_TRUE(test::processReaped(second));
    EXPECT_FALSE(registry.isRunning("C1"));
    EXPECT_EQ(registry.controller("C1")->phase().kind, PhaseKind::idle);

    AgentSessionRegistry empty;
    // With no controllers at all, stopAll() still counts as one change.
    empty.stopAll();
    EXPECT_EQ(empty.revision(), 1);
}

} // namespace
