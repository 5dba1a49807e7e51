// The built program on an X server (Xvfb), driven with real X key and
// pointer events while an agent writes over the program's own local MCP
// server: what the user types is never moved or lost by the agent's writes.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/ToastSlot.h"
#include "support/LocalServerSupport.h"
#include "support/AppearanceSwitch.h"
#include "support/HeldKeys.h"
#include "support/ProgramAppearance.h"
#include "support/ProgramMcp.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace vantle;

namespace {

bool xdotool(const QStringList& arguments, QString* out = nullptr) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}

class InspectorEditsApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        // A user who has been through the welcome screens.
        Defaults(AppPaths::configDir() + "/defaults.json").setBool("onboardingCompleted", true);
        port = test::freeLoopbackPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VANTLE_MCP_PORT", QString::number(port));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        test::releaseKeysLeftHeld();
        app.start(vantle::test::builtProgram(VANTLE_BINARY), {});
        appearance = test::programAppearance({});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return output().contains("Local server started"); }, 60000))
            << output().toStdString();
        ASSERT_TRUE(QFile::exists(AppPaths::dataDir() + "/mcp.token"));
        mcp.emplace(port);
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    QString output() {
        printed += QString::fromUtf8(app.readAll());
        return printed;
    }

    // One tool of the program's MCP server, as an agent calls it; the text
    // of its reply.
    QString callTool(const QString& name, const QJsonObject& arguments) { return mcp->callTool(name, arguments); }

    // The id of the card with this title, as the agent reads the board.
    QString idOf(const QString& title) {
        const QJsonDocument reply = QJsonDocument::fromJson(callTool("list_tasks", {}).toUtf8());
        QJsonArray tasks = reply.array();
        if (reply.isObject())
            tasks = reply.object().value("cards").toArray();
        for (const QJsonValue& value : tasks) {
            if (value.toObject().value("title").toString() == title)
                return value.toObject().value("id").toString();
        }
        return {};
    }
    // All the agent reads of one card.
    QString context(const QString& id) { return callTool("get_task_context", {{"id", id}}); }

    static QRect windowGeometry(const QString& id) {
        QString geometry;
        xdotool({"getwindowgeometry", "--shell", id}, &geometry);
        QHash<QString, int> values;
        for (const QString& line : geometry.split('\n', Qt::SkipEmptyParts))
            values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    }

    // The program's main window, moved to the screen's corner.
    QRect mainWindow() {
        QString ids;
        xdotool({"search", "--onlyvisible", "--name", "^vantle$"}, &ids);
        QRect best;
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            const QRect rect = windowGeometry(id);
            if (rect.width() * rect.height() > best.width() * best.height()) {
                best = rect;
                windowId = id;
            }
        }
        return best;
    }

    // The screen cut to the program's windows: the main window at its own
    // size and whatever popup of it shows, not the bare screen around them.
    void shoot(const QString& name) {
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        QString ids;
        xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId())}, &ids);
        QRect shown = mainWindow();
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
            shown |= windowGeometry(id);
        QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_FALSE(shown.isEmpty()) << "no window of the program on screen";
        // A margin round the windows, so that a popup at their edge shows
        // whole with its corners and shadow.
        if (!shown.isEmpty())
            screen = screen.copy(shown.adjusted(-16, -16, 16, 16) & screen.rect());
        EXPECT_TRUE(screen.save(dir + test::withAppearance(name, appearance) + ".png")) << name.toStdString();
    }

    // The program switched to the other appearance by keys, as a person
    // does it (AppearanceSwitch.h); whether it took it.
    bool switchAppearance() {
        const QString to = test::otherAppearance(appearance);
        const auto run = [](const QStringList& arguments, QString* output) {
            const bool done = xdotool(arguments, output);
            if (output)
                *output = output->trimmed();
            return done;
        };
        if (!test::switchAppearance(run, to))
            return false;
        appearance = to;
        return true;
    }
    // `name` pictured in the appearance shown, then in the other one,
    // switched by keys, where the program stays: `close` shuts what the
    // switch would (a popup) and `reopen` brings it back.
    void shootInBoth(const QString& name, const std::function<void()>& close = {},
                     const std::function<void()>& reopen = {}) {
        shoot(name);
        if (close)
            close();
        ASSERT_TRUE(switchAppearance()) << name.toStdString();
        if (reopen)
            reopen();
        // Drawn anew and still: two pictures a moment apart alike.
        const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
        EXPECT_TRUE(test::settles(screen))
            << name.toStdString() << " never settled";
        shoot(name);
    }

    bool click(const QPoint& at) {
        return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
               xdotool({"click", "1"});
    }
    bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}); }
    bool key(const QString& name) { return xdotool({"key", name}); }

    // Whether a popup of the program (the calendar) shows beside its main
    // window, waited for rather than guessed: a loaded machine opens it late.
    bool popupShown(bool shown) {
        return test::waitUntil(
            [&] {
                QString ids;
                xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId())}, &ids);
                return (ids.split('\n', Qt::SkipEmptyParts).size() > 1) == shown;
            },
            10000);
    }

    QProcess app;
    QString printed;
    QString appearance = QStringLiteral("dark");
    quint16 port = 0;
    std::optional<test::ProgramMcp> mcp;
    QString windowId;
};

} // namespace

TEST_F(InspectorEditsApp, TypingContinuesAtTheCaretAndAnAgentsEditIsOffered) {
    callTool("create_task", {{"title", "Call the printer"}, {"column", "This Week"}});
    callTool("create_task", {{"title", "Order team shirts"}, {"column", "This Week"}});
    QRect window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = mainWindow()).width() > 600; }, 20000));
    test::spin(1500);
    shootInBoth("x11-inspector-0-board");
    const QString first = idOf("Call the printer");
    const QString second = idOf("Order team shirts");
    ASSERT_FALSE(first.isEmpty() || second.isEmpty()) << callTool("list_tasks", {}).toStdString();

    // The first card's title on its tile opens the inspector; then into
    // its title, at the end.
    ASSERT_TRUE(click(window.topLeft() + QPoint(472, 186)));
    test::spin(1200);
    ASSERT_TRUE(click(window.topLeft() + QPoint(1100, 145)));
    test::spin(300);
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(type(" about "));
    // Saved, trimmed.
    EXPECT_TRUE(test::waitUntil([&] { return !idOf("Call the printer about").isEmpty(); }, 5000))
        << callTool("list_tasks", {}).toStdString();
    // An agent changes the other card; the board takes it in.
    callTool("update_task", {{"id", second}, {"title", "Order team shirts in navy, sizes from the sheet"}});
    EXPECT_TRUE(test::waitUntil([&] { return !idOf("Order team shirts in navy, sizes from the sheet").isEmpty(); }, 5000));
    test::spin(1500);
    ASSERT_TRUE(type("proofs"));
    EXPECT_TRUE(test::waitUntil([&] { return !idOf("Call the printer about proofs").isEmpty(); }, 5000))
        << callTool("list_tasks", {}).toStdString();
    shootInBoth("x11-inspector-1-title");

    // The description: the user types, and before the save an agent writes
    // its own text there.
    ASSERT_TRUE(click(window.topLeft() + QPoint(1050, 313)));
    test::spin(300);
    ASSERT_TRUE(type("ask for matte"));
    callTool("update_task", {{"id", first}, {"description", "Printer quote: 120 copies, matte, ready Friday"}});
    test::spin(2000);
    // The user's text stays in the field and the agent's is offered; nothing
    // is written over the agent's before a choice.
    EXPECT_TRUE(context(first).contains("Printer quote: 120 copies, matte, ready Friday")) << context(first).toStdString();
    EXPECT_FALSE(context(first).contains("ask for matte")) << context(first).toStdString();
    shootInBoth("x11-inspector-2-offer");
    ASSERT_TRUE(click(window.topLeft() + QPoint(1272, 394)));
    EXPECT_TRUE(test::waitUntil([&] { return context(first).contains("Printer quote: 120 copies, matte, ready Friday"); }, 5000))
        << context(first).toStdString();
    shootInBoth("x11-inspector-3-theirs");

    // In the description Ctrl+Backspace deletes a word, not the card: a
    // confirmation it raised would take the Return that follows and delete.
    ASSERT_TRUE(key("ctrl+BackSpace"));
    test::spin(600);
    ASSERT_TRUE(key("Return"));
    test::spin(1500);
    shootInBoth("x11-inspector-4-word-deleted");
    EXPECT_TRUE(context(first).contains("Call the printer")) << context(first).toStdString();
}

// Three long tags at the inspector's width: "Set due date" keeps its words,
// two chips cut their names, and the row counts the tag it has no room for
// ("+1"). A tag clicked in the picker leaves the keyboard in its search
// field, where a new name and Return create the next tag.
TEST_F(InspectorEditsApp, TagRowFitsAndTypingGoesOnAfterAClickedTag) {
    callTool("create_task", {{"title", "Update the FAQ"},
                             {"column", "This Week"},
                             {"tags", QJsonArray{"customer-research", "infrastructure-migration", "ops"}}});
    QRect window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = mainWindow()).width() > 600; }, 20000));
    test::spin(1500);
    const QString id = idOf("Update the FAQ");
    ASSERT_FALSE(id.isEmpty()) << callTool("list_tasks", {}).toStdString();
    ASSERT_TRUE(click(window.topLeft() + QPoint(472, 186)));
    test::spin(1200);
    shootInBoth("x11-header-0-tags");
    // "+1" opens the picker.
    ASSERT_TRUE(click(window.topLeft() + QPoint(1291, 126)));
    test::spin(800);
    // Escape closes it for the switch and leaves the keys on "+1", where
    // Space opens it again.
    shootInBoth(
        "x11-header-1-picker", [&] { key("Escape"); },
        [&] {
            key("space");
            test::spin(800);
        });
    // A click on "ops" takes it off; the keyboard stays in the search field.
    ASSERT_TRUE(context(id).contains("\"ops\"")) << context(id).toStdString();
    ASSERT_TRUE(click(window.topLeft() + QPoint(1200, 270)));
    test::spin(500);
    ASSERT_TRUE(type("launch"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return context(id).contains("launch"); }, 5000))
        << context(id).toStdString();
    EXPECT_FALSE(context(id).contains("\"ops\"")) << context(id).toStdString();
    test::spin(800);
    shootInBoth(
        "x11-header-2-created", [&] { key("Escape"); },
        [&] {
            key("space");
            test::spin(800);
        });
}

// The description being typed in while an agent writes it over and over:
// the user's words stay in the field, whole and in order, whether or not
// they are saved yet; the agent's newest text is offered, and "Keep mine",
// reached from the keyboard (Ctrl+Tab leaves the description, where Tab is
// text), writes the user's text back and leaves the keys in the field.
TEST_F(InspectorEditsApp, AnAgentWritingTheFieldBeingTypedInNeverTypesOverIt) {
    callTool("create_task", {{"title", "Prepare the demo"}, {"column", "This Week"}, {"description", "Pack the demo laptop"}});
    QRect window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = mainWindow()).width() > 600; }, 20000));
    test::spin(1500);
    const QString id = idOf("Prepare the demo");
    ASSERT_FALSE(id.isEmpty()) << callTool("list_tasks", {}).toStdString();
    const QString kAgentText = QStringLiteral("Laptop packed; the charger is still on the desk");
    const auto description = [&] {
        const QJsonObject card = QJsonDocument::fromJson(context(id).toUtf8()).object();
        return (card.contains("card") ? card.value("card").toObject() : card).value("description").toString();
    };
    ASSERT_TRUE(click(window.topLeft() + QPoint(472, 186)));
    test::spin(1200);
    ASSERT_TRUE(click(window.topLeft() + QPoint(1050, 313)));
    test::spin(300);
    ASSERT_TRUE(key("ctrl+End"));
    ASSERT_TRUE(type(" and charger"));
    // Saved, the caret still there: an agent's text is offered, not typed in.
    ASSERT_TRUE(test::waitUntil([&] { return description() == "Pack the demo laptop and charger"; }, 5000))
        << context(id).toStdString();
    test::spin(1500);
    callTool("update_task", {{"id", id}, {"description", kAgentText}});
    EXPECT_TRUE(test::waitUntil([&] { return description() == kAgentText; }, 5000));
    test::spin(1000);
    ASSERT_TRUE(type(" for Monday"));
    // Past the autosave's cap the typing is held in the field, not saved
    // over the offered text.
    test::spin(3500);
    EXPECT_EQ(description(), kAgentText);
    shootInBoth("x11-inspector-5-offer-held");

    // Ten agent writes 0.4 s apart during 2 s of typing.
    const QString typed = QStringLiteral(", and the HDMI adapter");
    QProcess typing;
    typing.start(QStringLiteral("xdotool"), {"type", "--delay", "100", typed});
    ASSERT_TRUE(typing.waitForStarted(5000));
    for (int i = 1; i <= 10; ++i) {
        callTool("update_task", {{"id", id}, {"description", QStringLiteral("Packing list checked: %1 of 10 items in the bag").arg(i)}});
        test::spin(400);
    }
    ASSERT_TRUE(test::waitUntil([&] { return typing.state() == QProcess::NotRunning; }, 10000));
    test::spin(1500);
    shootInBoth("x11-inspector-6-offer-newest");
    // Ctrl+Tab to "Show theirs", Tab to "Keep mine", Space.
    ASSERT_TRUE(key("ctrl+Tab"));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(key("space"));
    test::spin(500);
    // The keys are back in the field, at the end of the user's text.
    ASSERT_TRUE(type("."));
    EXPECT_TRUE(test::waitUntil(
        [&] { return description() == "Pack the demo laptop and charger for Monday" + typed + "."; }, 5000))
        << description().toStdString();
    shootInBoth("x11-inspector-7-kept");
}

// The inspector by keys alone: the due-date calendar (Ctrl+D, arrows, Page
// Down, Return, Escape), the keys back in the title after it, "More
// actions" and its "Delete card" from Tab, and after Escape or a delete the
// keys on the card's tile or the one that took its place, where Return
// opens the inspector again.
TEST_F(InspectorEditsApp, TheInspectorIsUsedByKeysAlone) {
    callTool("create_task", {{"title", "Renew the domain"}, {"column", "This Week"}});
    callTool("create_task", {{"title", "Book travel"}, {"column", "This Week"}});
    QRect window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = mainWindow()).width() > 600; }, 20000));
    test::spin(1500);
    const QString keyed = idOf("Renew the domain");
    const QString next = idOf("Book travel");
    ASSERT_FALSE(keyed.isEmpty() || next.isEmpty()) << callTool("list_tasks", {}).toStdString();
    const auto field = [&](const QString& id, const char* name) {
        const QJsonObject card = QJsonDocument::fromJson(context(id).toUtf8()).object();
        return (card.contains("card") ? card.value("card").toObject() : card).value(name).toString();
    };
    const QDate today = QDate::currentDate();
    const auto day = [](QDate date) { return date.toString(Qt::ISODate); };

    ASSERT_TRUE(click(window.topLeft() + QPoint(472, 186)));
    test::spin(1200);
    ASSERT_TRUE(click(window.topLeft() + QPoint(1100, 145)));
    test::spin(300);
    // The calendar: a day to the right, Return.
    ASSERT_TRUE(key("ctrl+d"));
    ASSERT_TRUE(popupShown(true)); // the calendar opens with the keys
    // Escape closes it, the date as it was, for the switch.
    shootInBoth(
        "x11-inspector-keys-0-calendar", [&] { EXPECT_TRUE(key("Escape") && popupShown(false)); },
        [&] { EXPECT_TRUE(key("ctrl+d") && popupShown(true)); });
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return field(keyed, "dueDate") == day(today.addDays(1)); }, 5000))
        << context(keyed).toStdString();
    // The date is stored a moment before the calendar closes: the next keys
    // wait for it to go, as a user's do.
    ASSERT_TRUE(popupShown(false));
    // Escape leaves the date as it was; the keys are in the title again.
    ASSERT_TRUE(key("ctrl+d"));
    ASSERT_TRUE(popupShown(true)); // the calendar opens with the keys
    ASSERT_TRUE(key("Next"));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(popupShown(false));
    test::spin(300);
    ASSERT_TRUE(type(" today"));
    EXPECT_TRUE(test::waitUntil([&] { return field(keyed, "title") == "Renew the domain today"; }, 5000))
        << context(keyed).toStdString();
    EXPECT_EQ(field(keyed, "dueDate"), day(today.addDays(1)));

    // Escape twice: out of the title, then the inspector closes; the tile
    // has the keys, and Return opens it again, where Ctrl+D reaches it.
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(key("Escape"));
    test::spin(1000);
    ASSERT_TRUE(key("Return"));
    test::spin(1200);
    ASSERT_TRUE(key("ctrl+d"));
    ASSERT_TRUE(popupShown(true)); // the calendar opens with the keys
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return field(keyed, "dueDate") == day(today.addDays(2)); }, 5000))
        << context(keyed).toStdString();
    ASSERT_TRUE(popupShown(false));

    // Into the title, then back along the Tab path to "More actions":
    // Shift+Tab passes the close button (the body's scroll area is no stop).
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "0", "0"})); // the pointer is still over the title
    ASSERT_TRUE(click(window.topLeft() + QPoint(1100, 145)));
    test::spin(300);
    ASSERT_TRUE(key("shift+Tab"));
    ASSERT_TRUE(key("shift+Tab"));
    ASSERT_TRUE(key("space"));
    test::spin(600);
    shootInBoth(
        "x11-inspector-keys-1-more", [&] { key("Escape"); },
        [&] {
            key("space");
            test::spin(600);
        });
    ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Return"));
    test::spin(1000);
    shootInBoth("x11-inspector-keys-2-question");
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return idOf("Renew the domain today").isEmpty(); }, 5000))
        << callTool("list_tasks", {}).toStdString();
    test::spin(1000);
    // The next card's tile has the keys.
    ASSERT_TRUE(key("Return"));
    test::spin(1200);
    ASSERT_TRUE(key("ctrl+d"));
    ASSERT_TRUE(popupShown(true)); // the calendar opens with the keys
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return field(next, "dueDate") == day(today); }, 5000))
        << context(next).toStdString();
}

// An agent deletes the card being typed in, 0.3 s after the last key: the
// words typed are kept in a note beside the other notes, on disk at once,
// and the words typed after it went reach the same note.
TEST_F(InspectorEditsApp, WordsTypedIntoACardAnAgentDeletesAreKeptInANote) {
    callTool("create_task", {{"title", "Launch plan"}, {"column", "This Week"}});
    QRect window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = mainWindow()).width() > 600; }, 20000));
    test::spin(1500);
    const QString id = idOf("Launch plan");
    ASSERT_FALSE(id.isEmpty()) << callTool("list_tasks", {}).toStdString();
    ASSERT_TRUE(click(window.topLeft() + QPoint(472, 186)));
    test::spin(1200);
    ASSERT_TRUE(click(window.topLeft() + QPoint(1050, 313)));
    test::spin(300);
    ASSERT_TRUE(type("book the venue first"));
    test::spin(300);
    callTool("delete_task", {{"id", id}});
    QElapsedTimer sinceDeleted;
    sinceDeleted.start();

    const QString note = AppPaths::documentsDir() + "/vantle/notes/Launch plan (unsaved).md";
    const auto kept = [&] {
        QFile file(note);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(test::waitUntil([&] { return kept() == "# Launch plan\n\nbook the venue first\n"; }, 3000))
        << kept().toStdString() << "\n"
        << QDir(AppPaths::documentsDir() + "/vantle/notes").entryList().join(", ").toStdString() << "\n"
        << output().toStdString();
    EXPECT_TRUE(idOf("Launch plan").isEmpty());
    // Typed on after the card went: the inspector stays, and the same copy
    // takes the words.
    ASSERT_TRUE(type(" then the caterer"));
    EXPECT_TRUE(test::waitUntil(
        [&] { return kept() == "# Launch plan\n\nbook the venue first then the caterer\n"; }, 5000))
        << kept().toStdString();
    EXPECT_EQ(QDir(AppPaths::documentsDir() + "/vantle/notes").entryList(QDir::Files),
              QStringList{"Launch plan (unsaved).md"});
    // Pictured once the toast about the kept words has gone, in both
    // appearances alike.
    const int toastMs = ToastSlot::readingTimeMs(
        QStringLiteral("This card was deleted elsewhere, so what you typed was kept in Launch plan (unsaved).md."));
    test::spin(int(std::max<qint64>(500, toastMs + 500 - sinceDeleted.elapsed())));
    shootInBoth("x11-inspector-8-deleted-elsewhere");
}
