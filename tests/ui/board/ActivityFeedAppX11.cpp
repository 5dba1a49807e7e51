// The built program on an X server, with a card an agent has moved all day
// (5,000 moves in its history, stored before the start, and more moves over
// the program's MCP server while the card is open): a click opens the card
// and the window answers typing at once, with stalls (the program's own
// stall watch) no longer than those of a card without history, and while
// the card stays open the program rests.
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "support/LocalServerSupport.h"
#include "support/ProgramMcp.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vantle;

namespace {

constexpr int kStoredMoves = 5000;
constexpr int kAgentMoves = 30;
// A stall the person notices. The checked build stalls for longer than this
// on its own at times; a card's history must not add to that.
constexpr int kLongestStallMs = 100;

int longest(const QList<int>& stalls) {
    return stalls.isEmpty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
}

// The processor time the process has used, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

class ActivityFeedApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        Defaults(AppPaths::configDir() + "/defaults.json").setBool("onboardingCompleted", true);
        // The card and its history, written before the start as the program
        // itself writes them.
        {
            BoardStore store(false, BoardStoreServices{});
            QCoro::waitFor(store.reload());
            QString thisWeek;
            for (const Column& column : store.columns())
                if (column.title == "This Week")
                    thisWeek = column.id;
            ASSERT_FALSE(thisWeek.isEmpty());
            const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
            Card card;
            card.id = QStringLiteral("MOVED-ALL-DAY");
            card.columnId = thisWeek;
            card.title = QStringLiteral("Ship the onboarding fixes");
            card.createdAt = now - kStoredMoves - 600;
            card.source = CardSource::claude;
            ASSERT_TRUE(store.addCard(card));
            store.db().dbQueue().write([&](db::Connection& conn) {
                const QStringList columns{"In Progress", "This Week", "Done"};
                for (int i = 0; i < kStoredMoves; ++i)
                    conn.execute(QStringLiteral("INSERT INTO card_events (id, cardId, kind, actor, detail, "
                                                "createdAt) VALUES (?, ?, 'moved', 'claude', ?, ?)"),
                                 {QStringLiteral("MOVE-%1").arg(i), card.id, columns.at(i % columns.size()),
                                  now - 60 - (kStoredMoves - i)});
            });
            ASSERT_EQ(store.db().fetchActivity(card.id).size(), kStoredMoves + 1);
            // Beside it, a card without history.
            QString inProgress;
            for (const Column& column : store.columns())
                if (column.title == "In Progress")
                    inProgress = column.id;
            Card plain = card;
            plain.id = QStringLiteral("PLAIN");
            plain.columnId = inProgress;
            plain.title = QStringLiteral("Reply to the venue");
            ASSERT_TRUE(store.addCard(plain));
        }
        program.env.insert("VANTLE_STARTUP_PROBE", "1");
        program.env.insert("ASAN_OPTIONS", "detect_leaks=0");
        ASSERT_FALSE(program.start().isEmpty()) << output().toStdString();
        // Started, and settled: the watch reports the start-up's longest stall.
        ASSERT_TRUE(test::waitUntil([&] { return output().contains("longest-stall-ms="); }, 90000))
            << output().toStdString();
        mcp.emplace(program.env.value("VANTLE_MCP_PORT").toUShort());
    }

    QString output() {
        printed += QString::fromUtf8(program.app.readAll());
        return printed;
    }

    // The stalls the watch printed after `from` (an offset into the output),
    // up to `to` when given.
    QList<int> stallsSince(qsizetype from, qsizetype to = -1) {
        static const QRegularExpression stall(QStringLiteral("stall-ms=(\\d+) ended-at-ms"));
        QList<int> stalls;
        auto matches = stall.globalMatch(output().mid(from, to < 0 ? -1 : to - from));
        while (matches.hasNext())
            stalls << matches.next().captured(1).toInt();
        return stalls;
    }

    // The card's title as an agent reads it.
    QString title(const QString& id) {
        const QString answer = mcp->callTool("get_task_context", {{"id", id}});
        return QJsonDocument::fromJson(answer.toUtf8())
            .object()
            .value("card")
            .toObject()
            .value("title")
            .toString();
    }

    bool click(const QPoint& at) {
        return test::xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
               test::xdo({"click", "1"});
    }

    test::ProgramOnDisplay program;
    QString printed;
    std::optional<test::ProgramMcp> mcp;
};

} // namespace

TEST_F(ActivityFeedApp, ACardMovedAllDayOpensAtOnceAndTheProgramRests) {
    const QRect window(QPoint(0, 0), QSize(1400, 820));
    test::spin(1500);
    ASSERT_EQ(title("MOVED-ALL-DAY"), "Ship the onboarding fixes");

    // Opened by a click on its tile, typed into, then moved on by an agent
    // and back while it stays open: the longest stall of it all.
    const auto exercise = [&](const QString& id, const QPoint& tile, const QStringList& moves) {
        const QString before = title(id);
        const qsizetype from = output().size();
        EXPECT_TRUE(click(window.topLeft() + tile));
        test::spin(3000);
        // Pictured in both appearances; the switch between them, and its
        // stalls, are no part of what is measured.
        const qsizetype switching = output().size();
        program.savePictureInBoth("x11-activity-" + id.toLower());
        test::spin(300);
        const qsizetype switched = output().size();
        // The window answers: the title takes what is typed, and saves it.
        EXPECT_TRUE(click(window.topLeft() + QPoint(1100, 145)));
        EXPECT_TRUE(test::xdo({"key", "End"}));
        EXPECT_TRUE(test::xdo({"type", "--delay", "30", " today"}));
        EXPECT_TRUE(test::waitUntil([&] { return title(id) == before + " today"; }, 10000))
            << title(id).toStdString();
        for (int i = 0; i < kAgentMoves; ++i)
            EXPECT_FALSE(
                mcp->callTool("move_task", {{"id", id}, {"column", moves.at(i % moves.size())}}).isEmpty())
                << "move " << i << " was not answered";
        test::spin(1500);
        const QList<int> opening = stallsSince(from, switching);
        return std::max(longest(opening), longest(stallsSince(switched)));
    };
    // What this machine and build stall for anyway, on a card without history.
    const int plain = exercise("PLAIN", QPoint(777, 186), {"Done", "This Week", "In Progress"});
    const int moved = exercise("MOVED-ALL-DAY", QPoint(472, 186), {"In Progress", "Done", "This Week"});
    program.savePictureInBoth("x11-activity-after-moves");
    std::printf("longest stall: %d ms with 5,000 moves in the history, %d ms without\n", moved, plain);
    EXPECT_LT(moved, std::max(kLongestStallMs, 3 * plain))
        << "the longest stall with 5,000 moves in the history, against " << plain << " ms without";

    // At rest with the card open: next to no processor time. (The stall
    // watch itself wakes every millisecond.)
    test::spin(1000);
    const double cpuBefore = cpuSeconds(program.app.processId());
    test::spin(5000);
    const double busy = (cpuSeconds(program.app.processId()) - cpuBefore) / 5.0;
    std::printf("at rest with the card open: %.1f %% of a core\n", busy * 100);
    EXPECT_LT(busy, 0.25) << "the program used " << busy * 100 << " % of a core at rest";
}
