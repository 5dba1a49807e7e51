#pragma once

// Helpers of the benchmarks that run the program itself over a board of
// their own: a column filled with cards, a free port for its local server,
// and the event loop turned until something is seen.

#include "mcp/LocalMCPServer.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardListView.h"
#include "ui/board/ColumnView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QScrollBar>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

namespace vantle::bench {

// Fills the first standard column (made when the board has none) with
// `count` cards, ids "CARD-" and a number of `idDigits` digits, and makes
// the user a returning one (the board shows, not the first-run screens).
// Returns the column's id.
inline QString fillFirstColumn(int count, int idDigits) {
    DatabaseManager manager(false);
    const QString column = manager.dbQueue().write([&](db::Connection& conn) {
        const auto row =
            conn.queryOne("SELECT id FROM columns WHERE type = 'standard' ORDER BY position LIMIT 1");
        QString id = row ? row->text("id") : QString();
        if (id.isEmpty()) {
            id = QStringLiteral("BENCH-COLUMN");
            conn.execute("INSERT INTO columns (id, title, position, createdAt, type) "
                         "VALUES (?, 'This Week', 1, ?, 'standard')",
                         {id, 1.7e9});
        }
        for (int i = 0; i < count; ++i) {
            conn.execute(
                "INSERT INTO cards (id, columnId, title, position, source, cardType, isDone, createdAt, "
                "updatedAt) VALUES (?, ?, ?, ?, 'manual', 'task', 0, ?, ?)",
                {QStringLiteral("CARD-%1").arg(i, idDigits, 10, QLatin1Char('0')), id,
                 QStringLiteral("Card %1: follow up on the quarterly plan").arg(i), i, 1.7e9 + i, 1.7e9 + i});
        }
        return id;
    });
    Defaults(AppPaths::configDir() + "/defaults.json").setBool(QStringLiteral("onboardingCompleted"), true);
    return column;
}

// A loopback port that is free at this moment.
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Runs the event loop until `done` or `ms` have passed; whether `done`.
inline bool runEventsUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The launched program's board once it shows `column` with `cards` cards
// and its local server listens; null when that does not happen in `ms`.
inline BoardView* shownBoard(VantleApp& app, const QString& column, qsizetype cards, int ms) {
    BoardView* board = nullptr;
    const bool shown = runEventsUntil(
        [&] {
            LocalMCPServer* server = app.store().mcpServer();
            if (app.mainWindow() && !board)
                board = app.mainWindow()->findChild<BoardView*>();
            return server && server->actualPort() != 0 && board && board->columnView(column) &&
                   board->columnView(column)->list()->cards().size() == cards;
        },
        ms);
    return shown ? board : nullptr;
}

// Scrolls `list` up and down, 40 px a tick of `timer`, as a person does.
inline void scrollToAndFro(QTimer& timer, CardListView* list) {
    auto direction = std::make_shared<int>(1);
    QObject::connect(&timer, &QTimer::timeout, list, [list, direction] {
        QScrollBar* bar = list->verticalScrollBar();
        if (bar->value() >= bar->maximum())
            *direction = -1;
        else if (bar->value() <= 0)
            *direction = 1;
        bar->setValue(bar->value() + *direction * 40);
    });
}

// Points the program at `home` (its data, defaults, token and runtime
// folder), with nothing of the user's session on its PATH, and, unless
// `keepSessionBus`, no session bus: no keyring, no tray host, no agent tool
// answers. Off screen when there is no display.
inline void useProgramHome(const QString& home, bool keepSessionBus = false) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    qputenv("HOME", home.toUtf8());
    QDir().mkpath(home + "/run");
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
    if (!keepSessionBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-bench-bus");
    qputenv("PATH", "/usr/bin:/bin");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace vantle::bench
