// A session controller that goes (its card deleted, the program quitting)
// takes the processes it started for its health notes with it.
#include "agents/ACPSessionController.h"

#include "SessionFixture.h"

#include <QScopeGuard>

#include <csignal>

using namespace vantle;

namespace {

class SessionControllerEnd : public test::SessionFixture {};

// A `claude mcp list` that hangs, with a child of its own, is still running
// when the run is stopped; the controller's end ends both, long before the
// list's own time-out would.
TEST_F(SessionControllerEnd, ItsEndTakesAHungServerListAndItsChild) {
    test::writeScript(bin + "/claude", "[ \"$1 $2\" = 'mcp list' ] || exit 0\n"
                                       "sleep 300 & echo $! > \"$HOME/end-list-child\"\n"
                                       "echo $$ > \"$HOME/end-list-pid\"\nwait\n");
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 30000"});
    auto controller = std::make_unique<ACPSessionController>();
    controller->start(card(), test::scratchDir("end-workspace"), localMCPServerEntry(19840, "tok"));
    const QString home = QDir::homePath();
    ASSERT_TRUE(test::waitUntil([&] {
        return !test::readLines(home + "/end-list-child").isEmpty() && !test::readLines(home + "/end-list-pid").isEmpty();
    }));
    const qint64 list = test::readLines(home + "/end-list-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/end-list-child").value(0).toLongLong();
    ASSERT_GT(list, 0);
    ASSERT_GT(child, 0);
    // Whatever the outcome, the test leaves nothing running.
    const auto cleanUp = qScopeGuard([child] { ::kill(pid_t(child), SIGKILL); });

    controller->stop();
    test::spin(200);
    ASSERT_FALSE(test::processGone(list)) << "the stop ended the list already: the end is not what is tested";
    controller.reset();
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(list) && test::processGone(child); }, 3000))
        << "the list or its child outlived the controller";
}

} // namespace
