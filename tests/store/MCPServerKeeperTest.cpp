// The board's local server when its port is taken: the line that says why,
// the retry by hand and by itself once the port frees, and the server
// answering after it.
#include "store/MCPServerKeeper.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cerrno>

using namespace vantle;
using namespace vantle::test;

namespace {

class MCPServerKeeperTest : public ::testing::Test {
protected:
    MCPServerKeeper::Factory factoryOn(quint16 port) {
        return [this, port] {
            return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port,
                                                    QStringLiteral("token-1"));
        };
    }
    // The health answer's status line from the server on `port`; empty when
    // nothing answers.
    static QByteArray healthAnswer(quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("GET /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        QByteArray received;
        while (socket.waitForReadyRead(5000))
            received += socket.readAll();
        return received.left(received.indexOf("\r\n"));
    }

    DatabaseManager db{true};
    Defaults defaults{AppPaths::configDir() + "/keeper-defaults.json"};
    FolderManager folders{defaults};
};

TEST(MCPServerKeeperText, SaysWhyTheServerCouldNotStart) {
    const struct {
        int code;
        const char* cause;
        const char* line;
    } cases[] = {
        {EADDRINUSE, "Address already in use", "The board's local server could not start: port 19840 is in use"},
        {EACCES, "Permission denied", "The board's local server could not start: permission denied"},
        {EMFILE, "Too many open files", "The board's local server could not start: too many open files"},
        {0, "", "The board's local server could not start: unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MCPServerKeeper::problemText(19840, c.code, c.cause), c.line) << c.cause;
}

// Taken at start: no server and the line; "Retry" while it is still taken
// changes nothing; once it is free, the server starts by itself within a
// few seconds (or at once on "Retry"), the line goes, and it answers.
TEST_F(MCPServerKeeperTest, APortTakenAtStartIsToldAndTakenOnceFree) {
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "retried by hand" : "retried by itself");
        auto taken = std::make_unique<QTcpServer>();
        ASSERT_TRUE(taken->listen(QHostAddress::Any, 0));
        const quint16 port = taken->serverPort();
        MCPServerKeeper keeper(factoryOn(port));
        QSignalSpy changed(&keeper, &MCPServerKeeper::changed);
        QSignalSpy recovered(&keeper, &MCPServerKeeper::recovered);
        keeper.start();
        EXPECT_EQ(keeper.server(), nullptr);
        EXPECT_EQ(keeper.problem(),
                  QStringLiteral("The board's local server could not start: port %1 is in use").arg(port));
        EXPECT_EQ(changed.count(), 1);
        keeper.retry();
        EXPECT_EQ(keeper.server(), nullptr);
        EXPECT_EQ(changed.count(), 1);

        taken.reset();
        if (byHand)
            keeper.retry();
        else
            EXPECT_TRUE(waitUntil([&] { return keeper.server() != nullptr; }, 4 * MCPServerKeeper::kRetryMs));
        ASSERT_NE(keeper.server(), nullptr);
        EXPECT_TRUE(keeper.problem().isEmpty());
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(recovered.count(), 1);
        EXPECT_EQ(healthAnswer(port), "HTTP/1.1 200 OK");
    }
}

// Once the quit has begun no server is started, even when the port frees.
TEST_F(MCPServerKeeperTest, NoStartOnceTheQuitHasBegun) {
    auto taken = std::make_unique<QTcpServer>();
    ASSERT_TRUE(taken->listen(QHostAddress::Any, 0));
    const quint16 port = taken->serverPort();
    MCPServerKeeper keeper(factoryOn(port));
    keeper.start();
    ASSERT_FALSE(keeper.problem().isEmpty());
    keeper.stopTakingCalls();
    taken.reset();
    keeper.retry();
    spin(2 * MCPServerKeeper::kRetryMs);
    EXPECT_EQ(keeper.server(), nullptr);
    EXPECT_TRUE(healthAnswer(port).isEmpty());
}

} // namespace
