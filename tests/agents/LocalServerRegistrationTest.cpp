/*
 * Checks that registering the local MCP server runs the right `claude` commands in the right order
 * and reports the right result. A shell script plays the tool: each test first sets its answers,
 * then runs the registration to its end, then compares the logged calls. The script and the
 * fixture share one scratch folder, which holds the exit codes, the output of `get` and the call
 * log.
 */
#include "agents/LocalServerRegistration.h"

#include "AgentTestUtil.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// A stand-in `claude` that notes every call, one bracketed argument each,
// and answers `mcp get`, `remove` and `add` from files beside it.
class LocalServerRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::scratchDir("fake-claude");
        // The script finds its files through $0, so they must lie in its own folder. It branches
        // on $2 because $1 is `mcp`, and the closing echo makes each call one line of the log.
        claude = test::writeScript(dir + "/claude", R"(d=$(dirname "$0")
for a in "$@"; do printf '[%s]' "$a"; done >> "$d/calls"
echo >> "$d/calls"
case "$2" in
  get) cat "$d/get.out" 2>/dev/null; exit $(cat "$d/get.rc") ;;
  remove) exit $(cat "$d/remove.rc") ;;
  add) exit $(cat "$d/add.rc") ;;
esac
exit 64
)");
    }

    // Call this before each registration: it also deletes the call log, so a case sees just its
    // own calls.
    void answers(int getStatus, const QByteArray& getOutput, int removeStatus, int addStatus) {
        test::writeFile(dir + "/get.rc", QByteArray::number(getStatus));
        test::writeFile(dir + "/get.out", getOutput);
        test::writeFile(dir + "/remove.rc", QByteArray::number(removeStatus));
        test::writeFile(dir + "/add.rc", QByteArray::number(addStatus));
        QFile::remove(dir + "/calls");
    }

    // Waits for the coroutine to finish, which keeps the locals that the lambda captures by
    // reference alive while it may still call it.
    bool registerWith(quint16 port, std::optional<QString> executable) {
        return QCoro::waitFor(registerLocalMCPServer(port, "secret-token", [&] {
            ++locates;
            return executable;
        }));
    }

    QStringList calls() const { return test::readLines(dir + "/calls"); }

    QString dir;
    QString claude;
    // Counts how often the tool was looked up, which shows that port 0 is refused before any
    // lookup.
    int locates = 0;
};

const QString kGet = "[mcp][get][vantle-local]";
// The brackets show where arguments end: in kAdd the whole header, spaces included, has to arrive
// as one argument.
const QString kRemove = "[mcp][remove][--scope][user][vantle-local]";
const QString kAdd = "[mcp][add][--transport][http][--scope][user][vantle-local][http://localhost:19840/mcp]"
                     "[--header][Authorization: Bearer secret-token]";

TEST_F(LocalServerRegistrationTest, ChecksThenRemovesAndAddsWhenNeeded) {
    const QByteArray listed = "vantle-local:\n  Type: http\n  URL: http://localhost:19840/mcp\n"
                              "  Headers:\n    Authorization: Bearer an-older-token\n";
    // Only exit status 0 together with the exact URL skips the rest; the older token in `listed`
    // does not matter. A failed `remove` is no obstacle, since nothing may be listed yet, so the
    // result is that of `add`.
    const struct {
        const char* name;
        int getStatus;
        QByteArray getOutput;
        int removeStatus;
        int addStatus;
        bool expected;
        QStringList expectedCalls;
    } cases[] = {
        {"already listed with this URL", 0, listed, 0, 0, true, {kGet}},
        {"URL anywhere in the output", 0, "something\nhttp://localhost:19840/mcp\n", 0, 0, true, {kGet}},
        {"listed with another port", 0, "URL: http://localhost:19841/mcp\n", 0, 0, true, {kGet, kRemove, kAdd}},
        {"not listed", 1, "No MCP server named \"vantle-local\"\n", 1, 0, true, {kGet, kRemove, kAdd}},
        {"listed but the check failed", 1, listed, 0, 0, true, {kGet, kRemove, kAdd}},
        {"addition fails", 1, "", 1, 1, false, {kGet, kRemove, kAdd}},
    };
    for (const auto& c : cases) {
        answers(c.getStatus, c.getOutput, c.removeStatus, c.addStatus);
        EXPECT_EQ(registerWith(19840, claude), c.expected) << c.name;
        EXPECT_EQ(calls(), c.expectedCalls) << c.name;
    }
}

TEST_F(LocalServerRegistrationTest, RunsNothingWithoutAPortOrATool) {
    answers(1, "", 0, 0);
    EXPECT_FALSE(registerWith(0, claude));
    EXPECT_EQ(locates, 0);
    EXPECT_FALSE(registerWith(19840, std::nullopt));
    EXPECT_EQ(locates, 1);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(registerWith(19840, dir + "/missing-claude")) << "an addition that cannot start is a failure";
}

} // namespace
