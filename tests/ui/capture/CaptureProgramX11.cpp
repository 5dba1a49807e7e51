// The real program under Xvfb, on a session bus of the test's own that
// carries the desktop's accessibility bus with its switch off: the shortcut,
// pressed with real key events, captures the desktop selection with no
// question asked; with nothing selected the program asks, turns the switch
// on itself, and reads the selection of the program that was in front. The
// program's controls are read and pressed over AT-SPI.

#include "CaptureProgramFixture.h"

#include <csignal>

namespace vantle {
namespace {

using test::CaptureProgram;
using test::SelectionOwner;
using test::waitUntil;
using test::xdotool;

TEST_F(CaptureProgram, TheDesktopSelectionIsCapturedWithTheSwitchOffAndSavedAsANote) {
    const QString text = QStringLiteral("grep -rn capture src/ # picked in a terminal");
    selectWithXclip(text);
    startProgram();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return sheetText() == text; }, 10000)) << log();
    EXPECT_TRUE(captureWindowShows());
    EXPECT_FALSE(shows(QStringLiteral("vantle needs Accessibility access")));
    EXPECT_FALSE(shows(QStringLiteral("Open Settings")));

    const QString note = saveAndReadNote();
    EXPECT_TRUE(note.startsWith("---\ntype: snippet\n")) << note.toStdString();
    EXPECT_TRUE(note.endsWith(text + "\n")) << note.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
    // Nothing was switched on behind the user's back.
    EXPECT_EQ(session->isEnabled(), false);
}

TEST_F(CaptureProgram, WithNothingSelectedTheAlertTurnsTheSwitchOnAndTheFrontProgramIsRead) {
    // Another program in front, its field's text selected; PRIMARY has no
    // owner.
    const QString text = QStringLiteral("a sentence chosen in another program");
    QProcessEnvironment ownerEnvironment = environment;
    SelectionOwner owner(text, 1, {"--no-primary"}, ownerEnvironment);
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(owner.window())}));
    setActiveWindow(owner.window());
    startProgram();
    QProcess primary;
    primary.start(QStringLiteral("xclip"), {"-selection", "primary", "-o"});
    ASSERT_TRUE(primary.waitForFinished(5000));
    ASSERT_TRUE(primary.readAllStandardOutput().isEmpty());

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Open Settings")); }, 10000)) << log();
    EXPECT_TRUE(shows(QStringLiteral("vantle needs Accessibility access")));
    EXPECT_FALSE(captureWindowShows());
    EXPECT_EQ(session->isEnabled(), false);

    ASSERT_TRUE(press(QStringLiteral("Open Settings")));
    EXPECT_TRUE(waitUntil([&] { return session->isEnabled() == true; }, 5000));
    // The poll sees the switch and reads the program that was in front.
    ASSERT_TRUE(waitUntil([&] { return sheetText() == text; }, 10000))
        << sheetText().value_or("<no sheet>").toStdString() << "\n"
        << log();
    EXPECT_TRUE(captureWindowShows());
    EXPECT_TRUE(saveAndReadNote().endsWith(text + "\n"));

    // Trusted now: the next press reads the front program at once.
    ASSERT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(owner.window())}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return captureWindowShows() && sheetText() == text; }, 10000)) << log();
    EXPECT_FALSE(shows(QStringLiteral("Open Settings")));
}

// Switch off and nothing selected: the shortcut and a note typed at once,
// 35 ms a key. The words wait behind the alert; neither they nor the words
// typed on after the keyboard's hold answer it or turn the switch on. A
// click on "Open Settings" does, and the sheet opens with the words.
TEST_F(CaptureProgram, WordsTypedAtOnceAfterTheShortcutNeverAnswerTheAlertAndGoIntoTheSheet) {
    startProgram();
    ASSERT_FALSE(mainWindow().isEmpty()) << log();
    test::spin(1500);

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "35", "buy milk and eggs"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Open Settings")); }, 10000)) << log();
    ASSERT_TRUE(test::keyboardFreeWithin(15000)) << "the keyboard is still held";
    ASSERT_TRUE(xdotool({"key", "Return", "space", "type", "--delay", "35", " and bread"}));
    test::spin(1000);
    EXPECT_EQ(session->isEnabled(), false);
    EXPECT_TRUE(shows(QStringLiteral("Open Settings")));
    EXPECT_FALSE(captureWindowShows());

    ASSERT_TRUE(click(QStringLiteral("Open Settings")));
    EXPECT_TRUE(waitUntil([&] { return session->isEnabled() == true; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return sheetText() == QStringLiteral("buy milk and eggs\n"); }, 10000))
        << sheetText().value_or("<no sheet>").toUtf8().toPercentEncoding(" ").toStdString() << "\n"
        << log();
}

// A note open in the editor, and keys typed the moment after the shortcut:
// they go into the capture sheet, never into the note.
TEST_F(CaptureProgram, KeysTypedRightAfterTheShortcutGoToTheSheetNotTheOpenNote) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/Untitled.md";
    ASSERT_TRUE(QDir().mkpath(vault));
    test::registerVault(vault);
    selectWithXclip(QStringLiteral("picked"));
    startProgram();
    const QString window = mainWindow();
    ASSERT_FALSE(window.isEmpty()) << log();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+n"}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(note); }, 20000)) << log();
    test::spin(1500);
    const QSize size = test::windowSize(window);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, QString::number(size.width() * 3 / 4),
                         QString::number(size.height() * 3 / 4), "click", "1"}));
    test::spin(300);
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "q"}));
    const auto noteText = [&] {
        QFile file(note);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return noteText().endsWith("q"); }, 10000)) << "the editor has not the keys";
    const QString before = noteText();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "20", "held words"}));
    EXPECT_TRUE(waitUntil([&] { return sheetText() == QStringLiteral("pickedheld words"); }, 10000))
        << sheetText().value_or("<no sheet>").toStdString();
    // Past the editor's autosave: nothing reached the note.
    test::spin(3500);
    EXPECT_EQ(noteText(), before);
}

// Words typed into the sheet outlive Quit, SIGTERM and a kill (the last
// second aside): the next capture shows them again and asks before its
// selection takes their place.
TEST_F(CaptureProgram, TextTypedIntoTheSheetOutlivesQuitTermAndKill) {
    selectWithXclip(QStringLiteral("picked"));
    const auto kept = [] {
        QFile file(AppPaths::dataDir() + "/capture-draft.json");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const struct {
        const char* how;
        QString typed;
    } ends[] = {{"ctrl+q", " one"}, {"SIGTERM", " two"}, {"SIGKILL", " three"}};
    QString expected = QStringLiteral("picked");
    bool first = true;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        startProgram();
        // The main window has come forward, as after any start.
        ASSERT_FALSE(mainWindow().isEmpty()) << log();
        test::spin(1500);
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
        ASSERT_TRUE(waitUntil([&] { return sheetText() == expected; }, 10000))
            << sheetText().value_or("<no sheet>").toStdString() << "\n" << log();
        if (!first) {
            // Kept from before; the selection waits for the answer.
            ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Keep mine")); }, 5000));
            ASSERT_TRUE(press(QStringLiteral("Keep mine")));
            ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Keep mine")); }, 5000));
        }
        first = false;
        test::spin(500);
        ASSERT_TRUE(xdotool({"type", "--delay", "20", end.typed}));
        expected += end.typed;
        ASSERT_TRUE(waitUntil([&] { return sheetText() == expected; }, 5000))
            << sheetText().value_or("<no sheet>").toStdString() << " focus: "
            << test::xdoOutput({"getwindowfocus", "getwindowname"}).toStdString();
        if (QLatin1String(end.how) == QLatin1String("ctrl+q")) {
            ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
        } else if (QLatin1String(end.how) == QLatin1String("SIGTERM")) {
            ::kill(pid_t(program.processId()), SIGTERM);
        } else {
            test::spin(1500); // past the draft's one second
            ::kill(pid_t(program.processId()), SIGKILL);
        }
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_TRUE(kept().contains("\"" + expected + "\"")) << kept().toStdString();
    }
}

// A slow hand holds the shortcut down while the X server repeats its key:
// whatever the hold, the repeat and the selection, the desktop has its
// keyboard back soon after the release, the sheet's own fields take keys,
// and Cancel leaves nothing held.
struct HeldChord {
    bool selected;
    bool autoRepeat;
};

class CaptureChordHeld : public CaptureProgram, public ::testing::WithParamInterface<HeldChord> {};

TEST_P(CaptureChordHeld, TheKeyboardComesBackAfterTheReleaseAndTheSheetTakesKeys) {
    const HeldChord row = GetParam();
    // Trusted: with nothing selected the sheet opens with its hint, not the
    // question.
    ASSERT_TRUE(session->setEnabled(true));
    if (row.selected)
        selectWithXclip(QStringLiteral("held chord"));
    test::AutoRepeat repeat(row.autoRepeat);
    startProgram();
    // The main window comes forward after any start: not in the middle of
    // a round.
    ASSERT_FALSE(mainWindow().isEmpty()) << log();
    test::spin(1000);
    const struct {
        int holdMs;
        QString title; // no letter twice in a row: a busy machine's typing may repeat one
    } holds[] = {{100, QStringLiteral("quick")}, {1000, QStringLiteral("slow")}, {3000, QStringLiteral("slower")}};
    // The title field's text with each run of one letter as one.
    const auto typedTitle = [&] {
        QString typed;
        for (const QChar c : textOf(QStringLiteral("Title (optional)")).value_or(QString())) {
            if (typed.isEmpty() || typed.back() != c)
                typed += c;
        }
        return typed;
    };
    for (const auto& [holdMs, title] : holds) {
        SCOPED_TRACE("held " + std::to_string(holdMs) + " ms");
        // Keys left down would be down for every later test of the server.
        auto up = qScopeGuard([] { test::xdo({"keyup", "ctrl+alt+s"}); });
        ASSERT_TRUE(test::xdo({"keydown", "ctrl+alt+s"}));
        test::spin(holdMs);
        // The capture waits for the release: the key's repeats are none.
        EXPECT_FALSE(captureWindowShows()) << "the sheet came while the keys were held";
        ASSERT_TRUE(test::xdo({"keyup", "ctrl+alt+s"}));
        up.dismiss();
        EXPECT_TRUE(test::keyboardFreeWithin(6000)) << "the keyboard is still held after the release";
        ASSERT_TRUE(waitUntil(captureWindowShows, 10000)) << log();
        ASSERT_TRUE(waitUntil([&] { return sheetText() == (row.selected ? QStringLiteral("held chord") : QString()); }))
            << sheetText().value_or("<no sheet>").toStdString();

        ASSERT_TRUE(click(QStringLiteral("Title (optional)")));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", title}));
        EXPECT_TRUE(waitUntil([&] { return typedTitle() == title; }))
            << "title: " << textOf(QStringLiteral("Title (optional)")).value_or("<no title field>").toStdString()
            << "; text: " << sheetText().value_or("<no sheet>").toStdString() << "; focus: "
            << test::xdoOutput({"getwindowfocus", "getwindowname"}).toStdString();

        ASSERT_TRUE(press(QStringLiteral("Cancel")));
        ASSERT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
        EXPECT_TRUE(test::keyboardFreeWithin(6000)) << "the keyboard is held after Cancel";
        if (HasFailure())
            return; // the next holds would only meet a seized keyboard
    }
}

INSTANTIATE_TEST_SUITE_P(, CaptureChordHeld,
                         ::testing::Values(HeldChord{false, true}, HeldChord{false, false}, HeldChord{true, true},
                                           HeldChord{true, false}),
                         [](const ::testing::TestParamInfo<HeldChord>& info) {
                             return std::string(info.param.selected ? "Selection" : "NoSelection") +
                                    (info.param.autoRepeat ? "RepeatOn" : "RepeatOff");
                         });

// The shortcut and a steady typist's words in one stream of keys, 15 ms a
// key, then SIGKILL: what was typed 3.5 s before the kill is in the kept
// draft. The stream marks when its first part has gone out.
TEST_F(CaptureProgram, SteadyTypingInTheSheetIsOnDiskWithinThreeSecondsOfAKill) {
    selectWithXclip(QStringLiteral("picked"));
    startProgram();
    ASSERT_FALSE(mainWindow().isEmpty()) << log();
    test::spin(1500);
    const auto words = [](int from, int count) {
        QStringList list;
        for (int i = from; i < from + count; ++i)
            list << QStringLiteral("snip%1").arg(i);
        return list.join(u' ') + u' ';
    };
    const QString mark = QDir::homePath() + "/steady-mark";
    QProcess typist;
    typist.start("sh", {"-c",
                        "xdotool key ctrl+alt+s type --delay 30 \"$1\" && touch \"$3\" && "
                        "exec xdotool type --delay 30 \"$2\"",
                        "typist", words(0, 40), words(40, 90), mark});
    ASSERT_TRUE(typist.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(mark); }, 60000)) << "the first words never went out";
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 3500)
        test::spin(50);
    const bool typing = typist.state() != QProcess::NotRunning;
    ASSERT_EQ(program.state(), QProcess::Running) << log();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(30000));
    // Its keys stop with it, and none is left down for the tests after it.
    EXPECT_TRUE(test::endTypist(typist, QString())) << "a key is still down after the typist ended";
    EXPECT_TRUE(typing) << "the typing ended before the kill: no steady typing was killed";
    QFile kept(AppPaths::dataDir() + "/capture-draft.json");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "no draft kept";
    // The newest words of the first part: a write holds the whole text.
    EXPECT_TRUE(kept.readAll().contains(words(10, 30).trimmed().toUtf8()))
        << "typed 3.5 s before the kill, not in the kept draft";
}

} // namespace
} // namespace vantle
