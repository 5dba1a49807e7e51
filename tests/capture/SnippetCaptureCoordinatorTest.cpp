/*
 * Drives the capture coordinator with fakes for the reader, the access check, the shortcut and the
 * prompt, from a trigger to the presented sheet. The desktop's selection is asked for first;
 * without one, the focused text is read if access is granted, and otherwise the prompt asks and a
 * yes leads to reading or to a poll for the grant. Results come through the event loop, so the
 * tests use waitUntil for what must happen and spin to show that nothing more follows.
 */
#include "CaptureFakes.h"

#include "capture/ShortcutSettings.h"
#include "capture/SnippetCaptureCoordinator.h"

#include "platform/Clock.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vantle {
namespace {

using test::waitUntil;

// The fakes are members and the coordinator is a local of each test, so a test can prepare the
// fakes before calling make() and still read their records afterwards.
class CoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSourceForTesting([this] { return now; });
    }
    // The source set above holds a pointer to this fixture, so it has to be replaced before the
    // fixture is destroyed.
    void TearDown() override { Clock::setSourceForTesting({}); }

    // Shortcut and prompt are passed as bare pointers, so the coordinator must be gone before the
    // fixture's members are; a local of the test body is. Making one also binds the capture keys,
    // so a test that wants them refused sets grantable first.
    std::unique_ptr<SnippetCaptureCoordinator> make() {
        auto coordinator = std::make_unique<SnippetCaptureCoordinator>(reader, trust, &shortcut);
        coordinator->setPrompt(&prompt);
        return coordinator;
    }

    // In seconds. It moves only when a test changes it, so real waiting never brings the poll's
    // limit nearer.
    double now = 1'000'000;
    std::shared_ptr<test::FakeReader> reader = std::make_shared<test::FakeReader>();
    std::shared_ptr<test::FakeTrust> trust = std::make_shared<test::FakeTrust>();
    test::FakeShortcut shortcut;
    test::FakePrompt prompt;
};

// A PRIMARY selection that is there but empty (a cleared selection) is no
// capture: the focused text is read as when there is none.
TEST_F(CoordinatorTest, AnEmptyPrimaryFallsBackToTheFocusedText) {
    // The second value holds a string that is empty, so the optional itself is set; a check for a
    // value alone would take it for a capture.
    for (const std::optional<QString>& primary : {std::optional<QString>(), std::optional<QString>(QString(""))}) {
        SCOPED_TRACE(primary ? "empty" : "absent");
        reader->primary = primary;
        reader->text = QStringLiteral("focused text");
        // The reader serves both rounds, so its record is cleared for the exact comparison below.
        reader->calls.clear();
        auto coordinator = make();
        coordinator->captureSelection();
        ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }));
        EXPECT_EQ(coordinator->capturedSelection(), QStringLiteral("focused text"));
        EXPECT_EQ(reader->calls, (QStringList{"primary", "read:front"}));
    }
}

// One coordinator runs all rows with the sheet still open, so each capture also has to replace the
// result of the one before: the second row must clear the text of the first.
TEST_F(CoordinatorTest, TrustedCapturePresentsTheTextOrTheHint) {
    const struct {
        const char* label;
        std::optional<QString> read;
        // In each row either the selection or the message is set, never both.
        std::optional<QString> selection;
        std::optional<QString> message;
    } cases[] = {
        {"text, blanks kept", QStringLiteral("  padded text \n"), QStringLiteral("  padded text \n"),
         std::nullopt},
        {"nothing selected", std::nullopt, std::nullopt, SnippetCaptureCoordinator::kNoTextMessage},
        {"empty selection", QString(), std::nullopt, SnippetCaptureCoordinator::kNoTextMessage},
    };
    auto coordinator = make();
    QSignalSpy presented(coordinator.get(), &SnippetCaptureCoordinator::isPresentedChanged);
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        reader->text = c.read;
        coordinator->captureSelection();
        // Waits for the count because isPresented() stays true after the first row and would let
        // the later rows go on before their capture had finished.
        ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == count + 1; }));
        ++count;
        EXPECT_EQ(coordinator->capturedSelection(), c.selection);
        EXPECT_EQ(coordinator->captureMessage(), c.message);
        EXPECT_TRUE(coordinator->isPresented());
        // Already presented: a repeated true still reaches the observers.
        EXPECT_EQ(presented.size(), count);
        EXPECT_EQ(presented.last().at(0).toBool(), true);
    }
    EXPECT_EQ(reader->calls,
              (QStringList{"primary", "read:front", "primary", "read:front", "primary", "read:front"}));
    EXPECT_EQ(prompt.asked, 0);
    // Gives a surplus presentation time to show itself.
    test::spin(50);
    EXPECT_EQ(coordinator->triggerCount(), 3);
}

TEST_F(CoordinatorTest, TheDesktopSelectionIsTakenWithoutAskingForTrust) {
    const struct {
        const char* label;
        bool trusted;
        bool polling;
    } cases[] = {
        {"trusted", true, false},
        {"not trusted", false, false},
        {"not trusted, waiting for the grant", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        trust->trusted = c.trusted;
        // The desktop's selection must be absent during the set-up, or the first capture would be
        // served at once and never reach the prompt.
        reader->primary = std::nullopt;
        reader->front = 31;
        auto coordinator = make();
        // Reaches the poll the usual way: a capture without access, then a yes. The fake's switch
        // does not turn trust on here, so the poll keeps waiting.
        if (c.polling) {
            coordinator->captureSelection();
            ASSERT_TRUE(waitUntil([&] { return prompt.asked > 0; }));
            prompt.answer(true);
            ASSERT_TRUE(waitUntil([&] { return coordinator->isPolling(); }));
        }
        // The set-up left its own traces; from here on the counts and calls belong to the second
        // capture alone.
        prompt.asked = 0;
        trust->checks = 0;
        reader->calls.clear();
        reader->primary = QStringLiteral(" selected in a terminal\n");
        // Differs from the desktop's selection, so a read from the wrong source would show in the
        // result.
        reader->text = QStringLiteral("focused text");

        coordinator->captureSelection();
        ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }));
        EXPECT_EQ(coordinator->capturedSelection(), QStringLiteral(" selected in a terminal\n"));
        EXPECT_EQ(coordinator->captureMessage(), std::nullopt);
        EXPECT_EQ(reader->calls, QStringList{"primary"});
        // Access is not even looked up when the desktop's selection serves, which is why all three
        // rows end alike.
        EXPECT_EQ(trust->checks, 0);
        EXPECT_EQ(prompt.asked, 0);
        // A request waiting for the grant is over: the user took the
        // selection instead.
        EXPECT_FALSE(coordinator->isPolling());
        EXPECT_EQ(coordinator->pendingSourcePID(), std::nullopt);
    }
}

TEST_F(CoordinatorTest, ASecondPressWhileTheAlertIsUpKeepsTheFirstApplication) {
    trust->trusted = false;
    // Opening the settings grants access at once, so the yes further down leads to a capture.
    trust->switchTurnsTrustOn = true;
    reader->front = 4242;
    reader->text = QStringLiteral("from the first application");
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));

    reader->front = 99; // this program, in front with its alert
    coordinator->captureSelection();
    test::spin(100);
    EXPECT_EQ(prompt.asked, 1);
    // The process is noted at the first press. Taking it anew would give 99 and read this program
    // instead of the user's application.
    EXPECT_EQ(coordinator->pendingSourcePID(), 4242);
    EXPECT_EQ(coordinator->triggerCount(), 0);

    prompt.answer(true);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }, 3000));
    EXPECT_EQ(coordinator->capturedSelection(), QStringLiteral("from the first application"));
    // A single "primary" shows that the second press did not even start a read. The text is read
    // before the application is brought to the front.
    EXPECT_EQ(reader->calls, (QStringList{"primary", "read:4242", "activate:4242"}));
}

TEST_F(CoordinatorTest, AccessThatCannotBeTurnedOnIsToldInsteadOfPolled) {
    trust->trusted = false;
    // A text from openSettings() means that access cannot be granted, so waiting for a grant would
    // never end in a capture.
    trust->switchProblem = QStringLiteral("Accessibility can't be turned on here: no accessibility bus.");
    reader->front = 5;
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    prompt.answer(true);
    ASSERT_TRUE(waitUntil([&] { return !prompt.told.isEmpty(); }));
    EXPECT_EQ(prompt.told, QStringList{trust->switchProblem});
    // The request has to be cleared completely; a leftover asking state would make the next press
    // look like a second press under an open alert.
    EXPECT_FALSE(coordinator->isPolling());
    EXPECT_EQ(coordinator->pendingSourcePID(), std::nullopt);
    EXPECT_FALSE(coordinator->isAsking());

    // The next press asks again.
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 2; }));
}

TEST_F(CoordinatorTest, AnApplicationThatDoesNotAnswerDoesNotHoldTheCaptureUp) {
    // The reader's futures never finish, so only the coordinator's own limits can end this
    // capture.
    reader->hang = true;
    auto coordinator = make();
    // Shortened so that the capture runs out within the 2000 ms wait below.
    coordinator->setTimeoutsForTesting(1000, 150);
    coordinator->captureSelection();
    EXPECT_FALSE(coordinator->isPresented()); // nothing waited for the reader
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }, 2000));
    // Running out of time ends like an empty selection: the sheet opens with the hint, not with an
    // error.
    EXPECT_EQ(coordinator->captureMessage(), SnippetCaptureCoordinator::kNoTextMessage);
    EXPECT_EQ(coordinator->capturedSelection(), std::nullopt);
}

TEST_F(CoordinatorTest, WithoutTrustAsksAndCancelLeavesNothing) {
    trust->trusted = false;
    reader->front = 4242;
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    EXPECT_EQ(coordinator->pendingSourcePID(), 4242);
    EXPECT_FALSE(coordinator->isPresented());
    // Without access the focused text is not read, neither before the question nor while it is
    // open.
    EXPECT_EQ(reader->calls, QStringList{"primary"});

    prompt.answer(false);
    // The fake prompt runs the callback inside answer(), so the request is already dropped here
    // without a wait.
    EXPECT_EQ(coordinator->pendingSourcePID(), std::nullopt);
    EXPECT_FALSE(coordinator->isPolling());
    // Only a yes opens the settings.
    EXPECT_EQ(trust->settingsOpened, 0);
    test::spin(50);
    EXPECT_EQ(coordinator->triggerCount(), 0);
}

TEST_F(CoordinatorTest, GrantDuringThePollReadsTheFormerFrontApplicationThenActivatesIt) {
    trust->trusted = false;
    reader->front = 77;
    reader->text = QStringLiteral("from the editor");
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    // The fake's switch leaves trust off, so a yes opens the settings and then has to poll.
    prompt.answer(true);
    EXPECT_EQ(trust->settingsOpened, 1);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPolling(); }));

    test::spin(600); // a tick or so, still untrusted
    EXPECT_TRUE(coordinator->isPolling());
    EXPECT_FALSE(coordinator->isPresented());

    // The grant comes from outside and nothing announces it; the next tick of the poll has to find
    // it.
    trust->trusted = true;
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }, 2000));
    EXPECT_FALSE(coordinator->isPolling());
    // The read names process 77 instead of "front", because the process was noted at the press and
    // another window may be in front by the time of the grant.
    EXPECT_EQ(reader->calls, (QStringList{"primary", "read:77", "activate:77"}));
    EXPECT_EQ(coordinator->capturedSelection(), QStringLiteral("from the editor"));
    EXPECT_EQ(coordinator->captureMessage(), std::nullopt);
    EXPECT_EQ(coordinator->pendingSourcePID(), std::nullopt);
    EXPECT_TRUE(coordinator->accessibilityTrusted());
    EXPECT_EQ(coordinator->triggerCount(), 1);
}

TEST_F(CoordinatorTest, PollStopsSilentlyAfterSixtySecondsWithoutGrant) {
    trust->trusted = false;
    reader->front = 9;
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    prompt.answer(true);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPolling(); }));

    // The limit itself still counts as inside: the poll runs on at 60.0 seconds and stops at 60.5.
    now += 60.0; // not past the limit yet
    const int checks = trust->checks;
    // Waits for two more checks. A tick that stopped the poll at exactly 60 seconds could still
    // make one; the second shows that the poll went on.
    ASSERT_TRUE(waitUntil([&] { return trust->checks > checks + 1; }, 3000));
    EXPECT_TRUE(coordinator->isPolling());

    now += 0.5;
    ASSERT_TRUE(waitUntil([&] { return !coordinator->isPolling(); }, 3000));
    EXPECT_EQ(coordinator->pendingSourcePID(), std::nullopt);
    test::spin(600);
    // Running out of time opens no sheet and shows no hint, unlike a read that finds no text.
    EXPECT_FALSE(coordinator->isPresented());
    EXPECT_EQ(coordinator->triggerCount(), 0);
}

TEST_F(CoordinatorTest, CaptureDuringThePollStopsItAndOpensTheSheetToPaste) {
    // No front process is set, so this also shows that the prompt and the poll do without one.
    trust->trusted = false;
    auto coordinator = make();
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    prompt.answer(true);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPolling(); }));

    coordinator->capture();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }));
    EXPECT_FALSE(coordinator->isPolling());
    // The user gets a sheet to paste into, with a message of its own that differs from the one for
    // an empty selection.
    EXPECT_EQ(coordinator->captureMessage(), SnippetCaptureCoordinator::kNotGrantedMessage);
    EXPECT_EQ(coordinator->capturedSelection(), std::nullopt);
    EXPECT_EQ(coordinator->triggerCount(), 1);
    trust->trusted = true; // a late tick must not present again
    test::spin(700);
    EXPECT_EQ(coordinator->triggerCount(), 1);
    // The second capture looks for a desktop selection again but never tries the focused text,
    // since access is still missing.
    EXPECT_EQ(reader->calls, (QStringList{"primary", "primary"}));
}

TEST_F(CoordinatorTest, ShortcutReleaseCapturesAndAMissingShortcutIsReported) {
    reader->text = QStringLiteral("x");
    {
        // The inner block ends this coordinator before the next is made, so two of them never
        // listen to the same shortcut.
        auto coordinator = make();
        EXPECT_EQ(shortcut.held.value(QStringLiteral("captureSnippet")),
                  ShortcutName::captureSnippet().defaultKeys);
        EXPECT_TRUE(coordinator->shortcutProblem().isEmpty());
        // The signal carries the name of the shortcut, and a foreign name must be ignored: the
        // count stays at 1 for two releases.
        emit shortcut.released(QStringLiteral("otherShortcut"));
        emit shortcut.released(QStringLiteral("captureSnippet"));
        ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == 1; }));
        test::spin(50);
        EXPECT_EQ(coordinator->triggerCount(), 1);
    }

    // Set before make(), because the keys are asked for while the coordinator is set up.
    shortcut.grantable = false;
    auto coordinator = make();
    EXPECT_EQ(coordinator->shortcutProblem(), QStringLiteral("Another program already uses Ctrl+Alt+S."));
    // The refusal is also kept in the shared settings under the shortcut's name, so both places
    // must tell the same text.
    EXPECT_EQ(ShortcutSettings::shared().problem(QStringLiteral("captureSnippet")),
              coordinator->shortcutProblem());
    // Keys that were refused must not capture, even if a release under their name arrives.
    emit shortcut.released(QStringLiteral("captureSnippet"));
    test::spin(50);
    EXPECT_EQ(coordinator->triggerCount(), 0);
    coordinator->capture(); // the menus still capture
    ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == 1; }));
    EXPECT_EQ(coordinator->capturedSelection(), QStringLiteral("x"));
}

TEST_F(CoordinatorTest, RecordedKeysReplaceTheBindingAndClearingDropsIt) {
    reader->text = QStringLiteral("x");
    auto coordinator = make();
    ShortcutSettings& settings = ShortcutSettings::shared();
    const ShortcutName& name = ShortcutName::captureSnippet();
    const QKeyCombination metaJ(Qt::MetaModifier, Qt::Key_J);
    EXPECT_EQ(shortcut.calls, QStringList{"bind captureSnippet Ctrl+Alt+S"});
    shortcut.calls.clear();
    EXPECT_TRUE(settings.setKeys(name, metaJ));
    // New keys are bound under the same name with no unbind before them. That way a refusal can
    // leave the old keys in place, as the next step shows.
    EXPECT_EQ(shortcut.calls, QStringList{"bind captureSnippet Meta+J"});
    EXPECT_EQ(shortcut.held.value(name.name), metaJ);

    // Keys another program holds are not recorded; the keys that work stay
    // held and still capture.
    const QKeyCombination taken(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T);
    shortcut.taken << taken;
    // The keys are tried before they are recorded: false means that neither the setting nor the
    // binding has changed.
    EXPECT_FALSE(settings.setKeys(name, taken));
    EXPECT_EQ(settings.keys(name), metaJ);
    EXPECT_EQ(shortcut.held.value(name.name), metaJ);
    EXPECT_EQ(settings.problem(name.name), QStringLiteral("Another program already uses Ctrl+Alt+T."));
    emit shortcut.released(name.name);
    ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == 1; }));

    // Cleared: nothing is bound, the problem goes, a stray release captures
    // nothing.
    shortcut.calls.clear();
    // std::nullopt means no keys at all, which counts as a valid setting and so returns true.
    EXPECT_TRUE(settings.setKeys(name, std::nullopt));
    EXPECT_EQ(shortcut.calls, QStringList{"unbind captureSnippet"});
    EXPECT_TRUE(coordinator->shortcutProblem().isEmpty());
    EXPECT_TRUE(settings.problem(name.name).isEmpty());
    emit shortcut.released(name.name);
    test::spin(50);
    EXPECT_EQ(coordinator->triggerCount(), 1);
    // After the reset a release captures again, with the same coordinator.
    EXPECT_TRUE(settings.reset(name));
    emit shortcut.released(name.name);
    ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == 2; }));
}

// Keys typed after the press while access is asked for never reach the
// alert: they stay held, are kept past the keyboard's hold, and go into the
// sheet the grant opens; a refusal drops them and lets the keyboard go.
TEST_F(CoordinatorTest, KeysTypedAfterThePressWaitForTheSheetThatFollowsTheGrant) {
    using Held = GlobalShortcut::HeldKey;
    // Space and Return are among them because those keys can press a button when they reach an
    // alert.
    const QList<Held> typed{Held{Qt::Key_B, {}, QStringLiteral("b")}, Held{Qt::Key_Space, {}, QStringLiteral(" ")},
                            Held{Qt::Key_Return, {}, QStringLiteral("\r")}};
    trust->trusted = false;
    trust->switchTurnsTrustOn = true;
    reader->front = 7;
    auto coordinator = make();
    shortcut.typedAfterPress = typed;
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 1; }));
    EXPECT_EQ(shortcut.typedAfterPress, typed) << "the keys were let go when the alert came";
    // A second press while the alert is up keeps them too.
    coordinator->captureSelection();
    test::spin(50);
    EXPECT_EQ(shortcut.typedAfterPress, typed);
    // The hold's limit passes before the answer: kept for the sheet.
    emit shortcut.holdEnding();
    // The coordinator has taken the keys out of the shortcut, which leaves the fake's list empty,
    // and now holds them itself.
    EXPECT_TRUE(shortcut.typedAfterPress.isEmpty());
    prompt.answer(true);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isPresented(); }, 3000));
    EXPECT_EQ(coordinator->takeHeldKeys(), typed);
    // The keys are handed over once; a second sheet must not receive them again.
    EXPECT_TRUE(coordinator->takeHeldKeys().isEmpty());

    // Refused: nothing waits for a sheet, and the keyboard is let go.
    coordinator->setIsPresented(false);
    // The yes above turned trust on, so it has to be taken away before the prompt can come up
    // again.
    trust->trusted = false;
    shortcut.typedAfterPress = typed;
    coordinator->captureSelection();
    ASSERT_TRUE(waitUntil([&] { return prompt.asked == 2; }));
    emit shortcut.holdEnding();
    // The coordinator already holds the first keys, and this one is typed later and still held by
    // the shortcut. The refusal has to drop both.
    shortcut.typedAfterPress = {Held{Qt::Key_X, {}, QStringLiteral("x")}};
    const int takes = shortcut.takes;
    prompt.answer(false);
    // Taking the keys is how the keyboard is let go, so a further take must happen even though its
    // result is thrown away.
    EXPECT_GT(shortcut.takes, takes);
    EXPECT_TRUE(shortcut.typedAfterPress.isEmpty());
    EXPECT_TRUE(coordinator->takeHeldKeys().isEmpty());
    // With no request open, the hold's end is not the coordinator's.
    shortcut.typedAfterPress = typed;
    emit shortcut.holdEnding();
    // The keys stay where they are, for whoever takes them next.
    EXPECT_EQ(shortcut.typedAfterPress, typed);
}

// Keys another program held at start are asked for again (when the pane
// asks, on a new keyboard map, and on the retry's interval) until they are
// held; keys lost later are told as keys refused at start, and a release of
// them no longer captures.
TEST_F(CoordinatorTest, KeysAnotherProgramHeldAreTakenOnceFreeAndALossIsTold) {
    const ShortcutName& name = ShortcutName::captureSnippet();
    const QString taken = QStringLiteral("Another program already uses Ctrl+Alt+S.");
    ShortcutSettings& settings = ShortcutSettings::shared();
    shortcut.grantable = false;
    reader->text = QStringLiteral("x");
    auto coordinator = make();
    ASSERT_EQ(coordinator->shortcutProblem(), taken);
    QSignalSpy told(coordinator.get(), &SnippetCaptureCoordinator::shortcutProblemChanged);

    const struct {
        const char* asker;
        std::function<void()> ask;
        // The first two rows keep the normal interval and ask by themselves; the last does nothing
        // when asked, so there the 20 ms retry alone has to get the keys.
        int intervalMs;
    } rows[] = {
        {"the pane asks", [&] { settings.retake(name); }, SnippetCaptureCoordinator::kRetakeIntervalMs},
        {"a new keyboard map", [&] { emit shortcut.keyMapChanged(); }, SnippetCaptureCoordinator::kRetakeIntervalMs},
        {"the retry's interval", [] {}, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asker);
        coordinator->setRetakeIntervalForTesting(row.intervalMs);
        // Still held elsewhere: asked, refused, still told.
        const qsizetype asked = shortcut.calls.size();
        row.ask();
        // The fake notes a call before it decides, so a refused attempt counts here too.
        ASSERT_TRUE(waitUntil([&] { return shortcut.calls.size() > asked; }));
        EXPECT_EQ(coordinator->shortcutProblem(), taken);
        EXPECT_FALSE(coordinator->holdsShortcut());

        shortcut.grantable = true;
        row.ask();
        ASSERT_TRUE(waitUntil([&] { return coordinator->holdsShortcut(); }));
        EXPECT_TRUE(coordinator->shortcutProblem().isEmpty());
        EXPECT_TRUE(settings.problem(name.name).isEmpty());
        // The count runs on over the rows, so each row compares with its own start.
        const int before = coordinator->triggerCount();
        emit shortcut.released(name.name);
        ASSERT_TRUE(waitUntil([&] { return coordinator->triggerCount() == before + 1; }));
        // Held now: nothing asks again.
        const qsizetype held = shortcut.calls.size();
        // In the last row this covers about five intervals, so a retry that had not stopped would
        // show as a further call.
        test::spin(100);
        EXPECT_EQ(shortcut.calls.size(), held);

        // A new keyboard map put the letter where another program holds it.
        shortcut.grantable = false;
        // The fake does not drop the keys when it reports a loss, so the test does it. Refused and
        // no longer held is also the state in which the next row has to begin.
        shortcut.held.remove(name.name);
        told.clear();
        emit shortcut.lost(name.name, taken);
        EXPECT_EQ(coordinator->shortcutProblem(), taken);
        EXPECT_EQ(settings.problem(name.name), taken);
        // One loss is told once, although both the coordinator and the settings take the new
        // problem over.
        EXPECT_EQ(told.size(), 1);
        emit shortcut.released(name.name);
        test::spin(50);
        // The count has not moved since the capture above: a release after the loss is ignored.
        EXPECT_EQ(coordinator->triggerCount(), before + 1);
    }
}

// The records and problem texts in the tests above rest on these two values: "bind captureSnippet
// Ctrl+Alt+S" is the name followed by the display text of the default keys.
TEST_F(CoordinatorTest, ShortcutNameAndItsDisplay) {
    const ShortcutName& name = ShortcutName::captureSnippet();
    EXPECT_EQ(name.name, QStringLiteral("captureSnippet"));
    EXPECT_EQ(GlobalShortcut::displayText(name.defaultKeys), QStringLiteral("Ctrl+Alt+S"));
}

} // namespace
} // namespace vantle
