// The built program on an X server of its own, with Claude Code and a
// scripted stand-in adapter: words typed into a card's run composer are
// there again when the panel opens after the program was killed (SIGKILL
// four seconds after the typing) or quit with Ctrl+Q right after it; sent
// from there, they reach the agent. When an agent deletes the card over the
// program's local server, they are kept in a note. And a steady typist's
// words, in a note, a card's title and description and the run composer, are
// on disk at most three seconds after they were typed when the program is
// killed, the killed typist leaving no key down for what is typed next. What
// they show is pictured in both appearances.
#include "agents/AgentTestUtil.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/HeldKeys.h"
#include "support/OwnDesktop.h"
#include "support/ProgramMcp.h"
#include "support/TestUtil.h"
#include "StandInAdapter.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vantle;

namespace {

class ComposerDraftProgram : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(800, 900);
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults(AppPaths::configDir() + "/defaults.json").setBool("onboardingCompleted", true);
        // Each session: the handshake, then the card's own prompt and two
        // more answered at once; every line the panel sends is recorded.
        const QByteArray turn =
            "reply {\"jsonrpc\":\"2.0\",\"id\":$ID,\"result\":{\"stopReason\":\"end_turn\"}}\n";
        ASSERT_TRUE(test::installStandInAdapter(env, turn + turn + turn + "readeof\n", record));
    }

    // The program started, its main window at the top left; its corner.
    std::optional<QPoint> start() {
        app = run("vantle", {});
        if (!app)
            return std::nullopt;
        const QString main = waitForWindow("^vantle$");
        if (main.isEmpty())
            return std::nullopt;
        test::spin(2500);
        return geometryOf(main).topLeft();
    }

    // The prompts the agent has been sent, in order.
    QStringList prompts() const {
        QStringList texts;
        for (const QString& line : test::readLines(record)) {
            const QJsonObject message = QJsonDocument::fromJson(line.toUtf8()).object();
            if (message.value("method").toString() == "session/prompt")
                texts << message.value("params")
                             .toObject()
                             .value("prompt")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("text")
                             .toString();
        }
        return texts;
    }

    // The card's run panel, opened with its run button, ready for words.
    QString openRunPanel(const QPoint& corner) {
        const int before = int(prompts().size());
        const QStringList windows = programWindows();
        if (!click(corner + QPoint(1298, 72)))
            return {};
        const QString panel = waitForNewWindow(windows);
        // The card's own prompt went out and was answered.
        if (panel.isEmpty() || !test::waitUntil([&] { return prompts().size() > before; }, 20000))
            return {};
        test::spin(1000);
        return panel;
    }

    QString record = QDir::homePath() + "/adapter-record.txt";
    QProcess* app = nullptr;
};

// The same program started in the light or the dark appearance, for the
// cases whose pictures catch a moment no switch can wait for: a toast that
// goes on its own, words still being typed.
class ComposerDraftLook : public test::StartedInAppearance<ComposerDraftProgram> {};

} // namespace

TEST_F(ComposerDraftProgram, UnsentWordsSurviveAKillAndAQuit) {
    std::optional<QPoint> corner = start();
    ASSERT_TRUE(corner) << (app ? app->readAll().toStdString() : std::string());
    ASSERT_TRUE(makeAndOpenCard(*corner, "Write the docs"));
    QString panel = openRunPanel(*corner);
    ASSERT_FALSE(panel.isEmpty()) << "no ready run panel";
    ASSERT_TRUE(keys(panel, "End"));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "cover the Linux notes too"}));
    const QRect screen(0, 0, kWidth, kHeight);
    save(settledGrab(screen), "x11-composer-draft-typed");
    // Killed four seconds later: a crash. It starts again in the other
    // appearance, where the same words in the composer are pictured.
    test::spin(4000);
    app->kill();
    ASSERT_TRUE(app->waitForFinished(10000));
    Defaults(AppPaths::configDir() + "/defaults.json")
        .setString("appearancePreference", test::otherAppearance(appearance));

    // Started again, the card's run panel opened, and Return pressed in its
    // composer: the words sent are the ones kept.
    const auto reopenAndSend = [&](const QString& kept, const QString& picture) {
        corner = start();
        ASSERT_TRUE(corner);
        ASSERT_TRUE(click(*corner + QPoint(452, 168)));
        test::spin(1500);
        panel = openRunPanel(*corner);
        ASSERT_FALSE(panel.isEmpty());
        if (!picture.isEmpty()) {
            ASSERT_TRUE(keys(panel, "End"));
            save(settledGrab(screen), picture);
        }
        ASSERT_TRUE(keys(panel, "Return"));
        ASSERT_TRUE(test::waitUntil([&] { return prompts().last() == kept; }, 10000))
            << prompts().join(" | ").toStdString();
    };
    // The words are in the composer, as the typed picture shows them.
    reopenAndSend("cover the Linux notes too", "x11-composer-draft-typed");
    ASSERT_FALSE(HasFatalFailure());

    // Sent, the draft is gone. Typed anew, then Ctrl+Q at once.
    EXPECT_TRUE(
        test::waitUntil([&] { return !QFile::exists(AppPaths::dataDir() + "/composer-drafts.json"); }));
    test::spin(1000);
    ASSERT_TRUE(xdo({"type", "--delay", "40", "and the release checklist"}));
    ASSERT_TRUE(keys(panel, "ctrl+q"));
    ASSERT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q did not end the program";

    reopenAndSend("and the release checklist", {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(keys(panel, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000));
}

// Words wait unsent in a card's run composer (in the drafts file, as a crash
// would find them) when an agent deletes the card over the program's local
// server: they are kept at once in a note beside the program's own notes,
// and they leave the drafts file.
TEST_P(ComposerDraftLook, UnsentWordsOfACardAnAgentDeletesAreKeptInANote) {
    std::optional<QPoint> corner = start();
    ASSERT_TRUE(corner) << (app ? app->readAll().toStdString() : std::string());
    ASSERT_TRUE(makeAndOpenCard(*corner, "Launch plan"));
    const QString panel = openRunPanel(*corner);
    ASSERT_FALSE(panel.isEmpty()) << "no ready run panel";
    ASSERT_TRUE(keys(panel, "End"));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "book the venue first"}));
    const QString drafts = AppPaths::dataDir() + "/composer-drafts.json";
    ASSERT_TRUE(test::waitUntil([&] { return test::fileText(drafts).contains("book the venue first"); }, 10000))
        << test::fileText(drafts).toStdString();

    test::ProgramMcp mcp(port);
    QString id;
    const QJsonObject listed = QJsonDocument::fromJson(mcp.callTool("list_tasks").toUtf8()).object();
    for (const QJsonValue& task : listed.value("cards").toArray()) {
        if (task.toObject().value("title").toString() == "Launch plan")
            id = task.toObject().value("id").toString();
    }
    ASSERT_FALSE(id.isEmpty()) << mcp.callTool("list_tasks").toStdString();
    mcp.callTool("delete_task", {{"id", id}});

    const QString notes = AppPaths::documentsDir() + "/vantle/notes";
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::fileText(notes + "/Launch plan (unsaved).md") == "# Launch plan\n\nbook the venue first\n"; },
        10000))
        << QDir(notes).entryList(QDir::Files).join(", ").toStdString() << "\n"
        << app->readAll().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !test::fileText(drafts).contains(id); }, 5000))
        << test::fileText(drafts).toStdString();
    // Pictured once the deleted card's panel has gone and the screen is still.
    EXPECT_TRUE(test::waitUntil([&] { return !programWindows().contains(panel); }, 10000));
    save(settledGrab(QRect(0, 0, kWidth, kHeight)), "x11-composer-draft-card-deleted");
    EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{"Launch plan (unsaved).md"});
    ASSERT_TRUE(keys(waitForWindow("^vantle$"), "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000));
}
namespace {

// Whether a file under HOME whose name matches `names` (the database and
// its log, notes, drafts) holds `words`.
bool onDisk(const QStringList& names, const QByteArray& words) {
    QDirIterator files(QDir::homePath(), names, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains(words))
            return true;
    }
    return false;
}

// What a steady typist writes in each place (`tag`): prose as a person
// types it there, no run of thirty words in it twice and none shared with
// another place, so that a run found on disk was typed where it is looked
// for. Words `from` on, `count` of them.
QString words(const QString& tag, int from, int count) {
    static const QHash<QString, QString> texts{
        {"note",
         "Notes from the planning call. We agreed to move the launch to the second week of the "
         "month so the support team has time to read the new guide. Maria will draft the "
         "announcement and share it with the group before Friday. The pricing page still shows "
         "the old plans, and the design team wants one more pass on the layout before it goes "
         "live. Tom asked whether the import tool can handle large folders, and we should test "
         "it with the archive from last year. Next time we will review the survey answers, "
         "decide which requests go into the summer release, and plan a short training session "
         "for the sales team. Please add open questions below this line so we can answer them "
         "in order and close the ones that are done before the meeting ends."},
        {"desc",
         "Collect the feedback from the last three customer interviews and sort it by theme. "
         "Most people asked for a faster way to find old notes, a clearer view of what changed "
         "since yesterday, and fewer steps to share a board with a colleague. Write a short "
         "summary for each theme with one quote that shows the problem in the words of the "
         "customer. Mark the requests that need more research, and link the recordings where "
         "the problem shows up on screen. When the summary is ready, send it to the product "
         "group and book thirty minutes with the design lead to choose what we try first. Keep "
         "the raw answers in the shared folder so anyone can check the details later, and note "
         "which customers agreed to a follow up call next month."},
        {"title",
         "Prepare the quarterly review deck with the sales numbers from every region, the "
         "churn figures from the support team, the hiring plan for the next two quarters, a "
         "page on the new office lease, the budget for the conference in the autumn, a short "
         "story about the customers who grew the most, the open risks in the data migration, "
         "the timeline for the mobile release, a summary of the security audit, the results of "
         "the pricing test, notes on the partner program, a list of questions for the board, "
         "and a final page with the decisions we need before the end of the month, so that "
         "everyone can read it a day before the meeting and come with their own comments and "
         "ideas written down in the shared document for the whole group"},
        {"compose",
         "Please read the notes linked to this card and write a first draft of the onboarding "
         "guide for new team members. Start with a short welcome, then explain how we plan "
         "work on the board, how cards move from the inbox to done, and where the shared "
         "documents live. Add a section about the weekly rhythm with the planning call on "
         "Monday and the demo on Thursday. Keep the tone friendly and plain, avoid long "
         "paragraphs, and use short lists where they help. When you are unsure about a detail, "
         "leave a clear question in the text instead of guessing. At the end, suggest three "
         "small tasks a new person could finish in the first week to learn the tools, and tell "
         "me which parts of the guide still need input from the team leads."},
    };
    return texts.value(tag).split(u' ').mid(from, count).join(u' ') + u' ';
}

} // namespace

// One stream of keys at a steady 15 ms a key (xdotool splits its delay
// between press and release; no pause the half-second or
// one-second wait after the last key would see), then SIGKILL: every word
// typed at least 3.5 s before the kill is found on disk. The stream marks
// when its first part has gone out; the kill comes 3.5 s later, while the
// typing still goes on.
TEST_P(ComposerDraftLook, SteadyTypingIsOnDiskWithinThreeSecondsOfAKill) {
    // In the main window's inside, as the X server has it.
    const auto inside = [&](const QPoint& at) { return clientArea(waitForWindow("^vantle$")).topLeft() + at; };
    const QPoint title(1100, 146);
    const QPoint description(1050, 316);
    const QPoint tile(452, 168);
    // The board, whatever the last run showed.
    const auto board = [&] {
        const bool shown = xdo({"key", "ctrl+1"});
        test::spin(800);
        return shown;
    };
    const QStringList database{"vantle.db*"};
    const struct Row {
        const char* name;
        const char* tag;
        const char* chord; // pressed first, in the same stream
        std::function<bool(const QPoint& corner)> open;
        QStringList files; // where the words belong
    } rows[] = {
        {"note", "note", "ctrl+shift+n", [](const QPoint&) { return true; }, {"*.md"}},
        // The card is made here; its title stays short until the next row.
        {"card description", "desc", nullptr,
         [&](const QPoint& corner) {
             return board() && makeAndOpenCard(corner, "To do:") && click(inside(description)) &&
                    xdo({"key", "ctrl+End"});
         },
         database},
        // A space first: the words go on after the title "To do:".
        {"card title", "title", "space",
         [&](const QPoint& corner) {
             if (!board() || !click(corner + tile))
                 return false;
             test::spin(1500);
             return click(inside(title)) && xdo({"key", "End"});
         },
         database},
        {"run composer", "compose", nullptr,
         [&](const QPoint& corner) {
             if (!board() || !click(corner + tile))
                 return false;
             test::spin(1500);
             const QString panel = openRunPanel(corner);
             return !panel.isEmpty() && keys(panel, "End");
         },
         {"composer-drafts.json"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<QPoint> corner = start();
        ASSERT_TRUE(corner) << (app ? app->readAll().toStdString() : std::string());
        const bool opened = row.open(*corner);
        // The note is made by the stream's own first chord: before it, only
        // the board shows, which is no picture of an open note.
        if (qstrcmp(row.tag, "note") != 0)
            save(grab(QRect(0, 0, kWidth, kHeight)), QStringLiteral("x11-steady-%1-open").arg(row.tag));
        ASSERT_TRUE(opened);
        test::spin(500);

        // About 4 s of words, the mark, then 9 s more.
        const QString first = words(row.tag, 0, 40);
        const QString then = words(row.tag, 40, 90);
        const QString mark = QDir::homePath() + "/steady-mark";
        QFile::remove(mark);
        const QString chord = row.chord ? QStringLiteral("key %1 ").arg(row.chord) : QString();
        QProcess typist;
        QProcessEnvironment typistEnv = QProcessEnvironment::systemEnvironment();
        typistEnv.insert("DISPLAY", display);
        typist.setProcessEnvironment(typistEnv);
        typist.start("sh", {"-c",
                            "xdotool " + chord + "type --delay 30 \"$1\" && touch \"$3\" && "
                            "exec xdotool type --delay 30 \"$2\"",
                            "typist", first, then, mark});
        ASSERT_TRUE(typist.waitForStarted(5000));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(mark); }, 60000)) << "the first words never went out";
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 3500)
            test::spin(50);
        const bool typing = typist.state() != QProcess::NotRunning;
        save(grab(QRect(0, 0, kWidth, kHeight)), QStringLiteral("x11-steady-%1-killed").arg(row.tag));
        ASSERT_EQ(app->state(), QProcess::Running) << app->readAll().toStdString();
        app->kill();
        ASSERT_TRUE(app->waitForFinished(10000));
        // Its keys stop with it: none reaches the next start, and none is
        // left down to swallow the next row's first press of it.
        EXPECT_TRUE(test::endTypist(typist, display)) << "a key is still down after the typist ended";
        EXPECT_TRUE(typing) << "the typing ended before the kill: no steady typing was killed";
        // The newest words of that part say it all: a save holds the whole
        // text as typed up to it.
        EXPECT_TRUE(onDisk(row.files, words(row.tag, 10, 30).trimmed().toUtf8()))
            << "typed 3.5 s before the kill, not found where it belongs: " << row.files.join(' ').toStdString();
    }
}

// A typist killed between a key's press and its release, as the steady
// typing above is, leaves that key down on the X server, which then takes
// the next press of it for a repeat and sends it nowhere: the next row's
// first such letter would be lost. Ended with endTypist, no key stays down,
// and the words typed next reach the note whole.
TEST_F(ComposerDraftProgram, ATypistEndedMidKeyLeavesNoKeyDown) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(xdo({"key", "ctrl+shift+n"}));
    QString note;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QDirIterator found(QDir::homePath(), {"Untitled.md"}, QDir::Files, QDirIterator::Subdirectories);
            note = found.hasNext() ? found.next() : QString();
            return !note.isEmpty();
        },
        20000));
    test::spin(800);

    // The key goes down at once and would come up three seconds later.
    QProcess typist;
    QProcessEnvironment typistEnv = QProcessEnvironment::systemEnvironment();
    typistEnv.insert("DISPLAY", display);
    typist.setProcessEnvironment(typistEnv);
    typist.start("xdotool", {"type", "--delay", "6000", "s"});
    ASSERT_TRUE(typist.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return !test::heldKeys(connection).isEmpty(); }, 10000)) << "no key went down";
    ASSERT_TRUE(test::endTypist(typist, display));

    ASSERT_TRUE(xdo({"type", "--delay", "40", "sun and sea"}));
    EXPECT_TRUE(test::waitUntil([&] { return test::fileText(note) == "# Untitled\n\nssun and sea"; }, 10000))
        << test::fileText(note).toStdString();
    ASSERT_TRUE(xdo({"key", "ctrl+q"}));
    EXPECT_TRUE(app->waitForFinished(30000));
}

INSTANTIATE_TEST_SUITE_P(Appearances, ComposerDraftLook, ::testing::Values("dark", "light"),
                         [](const auto& info) { return std::string(info.param); });
