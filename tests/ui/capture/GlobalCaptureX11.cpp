// The capture on a real X server (Xvfb): the global shortcut pressed with
// synthetic key events, the PRIMARY selection of another program's window.
#include "RealCapture.h"
#include "X11Programs.h"

#include "capture/ShortcutName.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "platform/x11/X11SelectedTextReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace vantle {
namespace {

using test::KeyboardLayout;
using test::RealCapture;
using test::SelectionOwner;
using test::spin;
using test::waitUntil;
using test::xdotool;

class GlobalCaptureX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
    }
    // The capture keys bound on `shortcut`, each release counted.
    static void bindCapture(X11GlobalShortcut& shortcut, int& released) {
        QString problem;
        ASSERT_TRUE(shortcut.bind(ShortcutName::captureSnippet().name, ShortcutName::captureSnippet().defaultKeys,
                                  &problem))
            << problem.toStdString();
        QObject::connect(&shortcut, &GlobalShortcut::released, [&released] { ++released; });
    }
};

TEST_F(GlobalCaptureX11, ShortcutCapturesTheSelectionOnceOnRelease) {
    const QString text = QStringLiteral("  text selected in the helper \n");
    SelectionOwner owner(text);
    ASSERT_TRUE(owner.ready());
    RealCapture real;
    ASSERT_TRUE(real.coordinator().shortcutProblem().isEmpty())
        << real.coordinator().shortcutProblem().toStdString();

    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+s"}));
    spin(400);
    EXPECT_EQ(real.coordinator().triggerCount(), 0); // nothing on the press
    ASSERT_TRUE(xdotool({"keyup", "s"}));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    ASSERT_TRUE(xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(waitUntil([&] { return real.shown(); }, 5000));
    spin(400);
    EXPECT_EQ(real.coordinator().triggerCount(), 1);
    EXPECT_EQ(real.sheet()->editor()->toPlainText(), text);
    EXPECT_FALSE(real.sheet()->prefilledRow()->isHidden());

    // With Num Lock and Caps Lock on, the keys still work.
    ASSERT_TRUE(xdotool({"key", "Num_Lock", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    const bool second = waitUntil([&] { return real.coordinator().triggerCount() == 2; }, 5000);
    ASSERT_TRUE(xdotool({"key", "Num_Lock", "Caps_Lock"}));
    EXPECT_TRUE(second);
    spin(300);
    EXPECT_EQ(real.coordinator().triggerCount(), 2);
}

// Keys typed the moment after the shortcut never reach the window that had
// the keyboard: they wait, in order, for whoever takes them, and the window
// has the keyboard again at once after; unclaimed, the keyboard comes back
// by itself and what waited is dropped.
TEST_F(GlobalCaptureX11, KeysTypedRightAfterTheShortcutWaitForWhoeverTakesThem) {
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Another field"));
    field.resize(300, 40);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }));
    ASSERT_TRUE(xdotool({"type", "a"}));
    ASSERT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("a"); }));

    X11GlobalShortcut shortcut;
    const QString name = ShortcutName::captureSnippet().name;
    QString problem;
    ASSERT_TRUE(shortcut.bind(name, ShortcutName::captureSnippet().defaultKeys, &problem)) << problem.toStdString();
    int released = 0;
    QObject::connect(&shortcut, &GlobalShortcut::released, [&] { ++released; });

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "15", "Hi there"}));
    ASSERT_TRUE(waitUntil([&] { return released == 1; }));
    spin(300);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    EXPECT_TRUE(shortcut.holdsKeyboard());
    const QList<GlobalShortcut::HeldKey> held = shortcut.takeHeldKeys();
    QString typed;
    for (const GlobalShortcut::HeldKey& key : held)
        typed += key.text;
    EXPECT_EQ(typed, QStringLiteral("Hi there"));
    ASSERT_FALSE(held.isEmpty());
    EXPECT_EQ(held.first().key, int(Qt::Key_H));
    EXPECT_EQ(held.first().modifiers, Qt::ShiftModifier);
    EXPECT_FALSE(shortcut.holdsKeyboard());
    ASSERT_TRUE(xdotool({"type", "b"}));
    EXPECT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("ab"); }));

    // Nobody takes them.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "lost"}));
    ASSERT_TRUE(waitUntil([&] { return released == 2; }));
    spin(300);
    EXPECT_EQ(field.text(), QStringLiteral("ab"));
    ASSERT_TRUE(waitUntil([&] { return !shortcut.holdsKeyboard(); }, GlobalShortcut::kKeyHoldLimitMs + 2000));
    EXPECT_TRUE(shortcut.takeHeldKeys().isEmpty());
    ASSERT_TRUE(xdotool({"type", "c"}));
    EXPECT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("abc"); }));
}

// The text of the widget with the keyboard focus, if it holds text.
QString focusedText() {
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        return plain->toPlainText();
    return {};
}

// The sheet of an earlier round goes away with nothing typed in it.
bool dismissSheet(RealCapture& real) {
    real.sheet()->editor()->clear();
    real.coordinator().setIsPresented(false);
    return waitUntil([&] { return !real.shown(); });
}

// Whatever else the press carries (a mouse button held, locks on), the
// keyboard it took comes back at once after the sheet shows, and the keys
// typed next reach the window with the focus.
TEST_F(GlobalCaptureX11, ThePressGivesTheKeyboardBackWhateverButtonsAndLocksItCarries) {
    SelectionOwner owner(QStringLiteral("selected"));
    ASSERT_TRUE(owner.ready());
    RealCapture real;
    ASSERT_TRUE(real.coordinator().shortcutProblem().isEmpty());
    // The window is made before the rounds that count.
    real.capture->capture();
    ASSERT_TRUE(waitUntil([&] { return real.shown(); }));
    // Pressed over the bare desktop, away from every window.
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(corner.x()), QString::number(corner.y())}));

    for (const QString button : {"1", "2", "3"}) {
        for (const QStringList& locks : {QStringList{}, QStringList{"Caps_Lock"}, QStringList{"Num_Lock", "Caps_Lock"}}) {
            SCOPED_TRACE("button " + button.toStdString() + " locks " + locks.join(u'+').toStdString());
            ASSERT_TRUE(dismissSheet(real));
            const int before = real.coordinator().triggerCount();
            if (!locks.isEmpty()) {
                ASSERT_TRUE(xdotool(QStringList{"key"} + locks));
            }
            ASSERT_TRUE(xdotool({"mousedown", button, "key", "ctrl+alt+s", "mouseup", button}));
            const bool presented =
                waitUntil([&] { return real.coordinator().triggerCount() == before + 1 && real.shown(); });
            const bool free = presented && test::keyboardFreeWithin(1000);
            // The sheet has the X server's focus.
            const bool typed = free && xdotool({"type", "42"}) && waitUntil([&] {
                                   return real.sheet()->editor()->toPlainText().endsWith(QStringLiteral("42"));
                               });
            if (!locks.isEmpty())
                xdotool(QStringList{"key"} + locks);
            EXPECT_TRUE(presented);
            EXPECT_TRUE(free);
            EXPECT_TRUE(typed) << real.sheet()->editor()->toPlainText().toStdString();
            if (!free)
                return; // the rest would only wait on a frozen keyboard
        }
    }
}

// A window manager may refuse the sheet the keyboard: the keys typed since
// the shortcut go into the sheet all the same, and the desktop has its
// keyboard back at once after.
TEST_F(GlobalCaptureX11, ASheetThatNeverGetsTheKeyboardStillGivesItBack) {
    SelectionOwner owner(QStringLiteral("selected"));
    ASSERT_TRUE(owner.ready());
    RealCapture real;
    real.capture->capture();
    ASSERT_TRUE(waitUntil([&] { return real.shown(); }));
    ASSERT_TRUE(dismissSheet(real));
    real.capture->presenter().window()->setWindowFlag(Qt::WindowDoesNotAcceptFocus);

    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Another field"));
    field.setGeometry(100, 100, 300, 40);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }));

    const int before = real.coordinator().triggerCount();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "15", "held"}));
    ASSERT_TRUE(waitUntil([&] { return real.coordinator().triggerCount() == before + 1 && real.shown(); }));
    EXPECT_TRUE(test::keyboardFreeWithin(SnippetCapturePresenter::kActivationWaitMs + 1000));
    EXPECT_TRUE(waitUntil([&] { return real.sheet()->editor()->toPlainText().endsWith(QStringLiteral("held")); }))
        << real.sheet()->editor()->toPlainText().toStdString();
    EXPECT_FALSE(real.capture->presenter().window()->isActiveWindow());
    ASSERT_TRUE(xdotool({"type", "after"}));
    EXPECT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("after"); })) << field.text().toStdString();
}

// A press of the keys that comes while more keys are being taken is read
// with the server's answers: it is handled all the same, and the keyboard
// it froze is let go.
TEST_F(GlobalCaptureX11, APressWhileMoreKeysAreTakenIsStillHandled) {
    X11GlobalShortcut shortcut;
    QString problem;
    int released = 0;
    ASSERT_NO_FATAL_FAILURE(bindCapture(shortcut, released));

    // No event loop turns between the press and the next grab.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+s"}));
    ASSERT_TRUE(shortcut.bind(QStringLiteral("another"),
                              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J), &problem))
        << problem.toStdString();
    ASSERT_TRUE(xdotool({"keyup", "ctrl+alt+s"}));
    EXPECT_TRUE(waitUntil([&] { return released == 1; }));
    shortcut.takeHeldKeys();
    EXPECT_TRUE(test::keyboardFreeWithin(1000));
}

// Held past the server's repeat delay, the keys arrive as a stream of
// releases and presses: none of them is the keys' release, the keyboard let
// go while they still repeat (the sheet shown, the hold's limit passed) is
// never left frozen by the next repeat, and the real release acts once.
TEST_F(GlobalCaptureX11, AChordHeldWhileItsKeyRepeatsActsOnceAtItsReleaseAndNeverFreezesTheKeyboard) {
    test::AutoRepeat repeat(true);
    X11GlobalShortcut shortcut;
    int released = 0;
    ASSERT_NO_FATAL_FAILURE(bindCapture(shortcut, released));

    auto up = qScopeGuard([] { xdotool({"keyup", "ctrl+alt+s"}); });
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+s"}));
    spin(1500);
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(shortcut.holdsKeyboard());
    shortcut.takeHeldKeys();
    spin(1000);
    EXPECT_EQ(released, 0);
    ASSERT_TRUE(xdotool({"keyup", "ctrl+alt+s"}));
    up.dismiss();
    EXPECT_TRUE(waitUntil([&] { return released == 1; }, 3000)) << released;
    spin(300);
    EXPECT_EQ(released, 1);
    shortcut.takeHeldKeys();
    EXPECT_TRUE(test::keyboardFreeWithin(1000));
}

// The keys typed while the keyboard is held reach the sheet as the letters
// the sheet itself makes of the same keys once it has the keyboard: with
// Caps Lock on (Shift then gives the small letter), and after the layout
// changed under the running program.
TEST_F(GlobalCaptureX11, HeldKeysAreTheLettersTheSheetWouldHaveTyped) {
    struct Row {
        const char* name;
        QStringList locks;
        QString layout;
        QString typed;
    };
    const Row rows[] = {
        {"caps lock", {"Caps_Lock"}, {}, QStringLiteral("aAb1")},
        {"another layout", {}, QStringLiteral("de"), QStringLiteral("yzYZ")},
        {"a layout of other letters", {}, QStringLiteral("ru,us"), QStringLiteral("\u0436\u0430")},
    };
    KeyboardLayout original;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SelectionOwner owner(QStringLiteral("selected"));
        ASSERT_TRUE(owner.ready());
        RealCapture real;
        // A first round reads the keyboard's map.
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "q"}));
        ASSERT_TRUE(waitUntil([&] { return real.shown() && focusedText().endsWith(u'q'); }));
        ASSERT_TRUE(dismissSheet(real));
        if (!row.layout.isEmpty()) {
            ASSERT_TRUE(KeyboardLayout::set(row.layout));
        }
        if (!row.locks.isEmpty()) {
            ASSERT_TRUE(xdotool(QStringList{"key"} + row.locks));
        }

        const int before = real.coordinator().triggerCount();
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "15", row.typed}));
        const bool shown =
            waitUntil([&] { return real.coordinator().triggerCount() == before + 1 && real.shown(); });
        const QString prefix = QStringLiteral("selected");
        const bool held = shown && waitUntil([&] {
                              return !real.shortcut.holdsKeyboard() &&
                                     real.sheet()->editor()->toPlainText().size() >= prefix.size() + row.typed.size();
                          });
        const QString heldText = real.sheet()->editor()->toPlainText();
        const bool typed = held && xdotool({"type", "--delay", "15", row.typed}) && waitUntil([&] {
                               return real.sheet()->editor()->toPlainText().size() >
                                      heldText.size() + row.typed.size() - 1;
                           });
        if (!row.locks.isEmpty())
            xdotool(QStringList{"key"} + row.locks);
        if (!row.layout.isEmpty())
            KeyboardLayout::set(QStringLiteral("us"));
        ASSERT_TRUE(typed) << real.sheet()->editor()->toPlainText().toStdString();
        const QString text = real.sheet()->editor()->toPlainText();
        ASSERT_TRUE(text.startsWith(prefix)) << text.toStdString();
        const QString sheetTyped = text.mid(heldText.size());
        EXPECT_EQ(heldText.mid(prefix.size()), sheetTyped);
        EXPECT_FALSE(sheetTyped.isEmpty());
    }
}

// Whether another client can take Ctrl+Alt with the key that makes `keysym`
// on the keyboard map in use.
bool othersCanTakeCtrlAltWith(xcb_keysym_t keysym) {
    return test::KeysHeldByAnotherClient(keysym).holds();
}

// Another layout puts the letter on another key: the shortcut goes with the
// letter, and the key it left is free for others.
TEST_F(GlobalCaptureX11, TheShortcutFollowsItsLetterToAnotherKeyWhenTheLayoutChanges) {
    KeyboardLayout original;
    X11GlobalShortcut shortcut;
    int released = 0;
    ASSERT_NO_FATAL_FAILURE(bindCapture(shortcut, released));
    EXPECT_FALSE(othersCanTakeCtrlAltWith('s'));
    EXPECT_TRUE(othersCanTakeCtrlAltWith('o'));

    // Dvorak's O is on the key of US's S.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us", "-variant", "dvorak"}), 0);
    EXPECT_TRUE(waitUntil([] { return othersCanTakeCtrlAltWith('o'); }));
    EXPECT_FALSE(othersCanTakeCtrlAltWith('s'));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    EXPECT_TRUE(waitUntil([&] { return released == 1; }, 3000));
    shortcut.takeHeldKeys();

    // And back: the key Dvorak's S was on is US's semicolon.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us", "-variant", ""}), 0);
    EXPECT_TRUE(waitUntil([] { return othersCanTakeCtrlAltWith(';'); }));
    EXPECT_FALSE(othersCanTakeCtrlAltWith('s'));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    EXPECT_TRUE(waitUntil([&] { return released == 2; }, 3000));
    shortcut.takeHeldKeys();
}

TEST_F(GlobalCaptureX11, NothingSelectedOpensTheSheetEmptyWithTheHint) {
    RealCapture real;
    {
        // The last owner of PRIMARY goes away: nothing is selected.
        SelectionOwner owner(QStringLiteral("gone"));
        ASSERT_TRUE(owner.ready());
    }
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return real.shown(); }, 8000));
    EXPECT_TRUE(real.sheet()->editor()->toPlainText().isEmpty());
    EXPECT_EQ(real.coordinator().captureMessage(), SnippetCaptureCoordinator::kNoTextMessage);
    EXPECT_FALSE(real.sheet()->messageLabel()->isHidden());
    EXPECT_TRUE(real.sheet()->prefilledRow()->isHidden());
}

TEST_F(GlobalCaptureX11, KeysHeldByAnotherProgramAreReported) {
    RealCapture holder;
    ASSERT_TRUE(holder.coordinator().shortcutProblem().isEmpty());
    const QString name = ShortcutName::captureSnippet().name;
    const QKeyCombination ctrlAltJ(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J);
    X11GlobalShortcut second;
    QString problem;
    ASSERT_TRUE(second.bind(name, ctrlAltJ, &problem)) << problem.toStdString();
    EXPECT_FALSE(second.bind(name, ShortcutName::captureSnippet().defaultKeys, &problem));
    EXPECT_EQ(problem, QStringLiteral("Another program already uses Ctrl+Alt+S."));

    // The refused keys did not cost the name its own: Ctrl+Alt+J is still
    // held, and its release still arrives.
    X11GlobalShortcut third;
    EXPECT_FALSE(third.bind(name, ctrlAltJ, &problem));
    EXPECT_EQ(problem, QStringLiteral("Another program already uses Ctrl+Alt+J."));
    QStringList released;
    QObject::connect(&second, &GlobalShortcut::released, [&](const QString& n) { released << n; });
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+j"}));
    EXPECT_TRUE(waitUntil([&] { return released == QStringList{name}; }, 3000));
}

TEST_F(GlobalCaptureX11, AnOwnerThatDoesNotAnswerNeitherFreezesNorBlocksTheCapture) {
    SelectionOwner owner(QStringLiteral("never delivered"));
    ASSERT_TRUE(owner.ready());
    ASSERT_EQ(::kill(pid_t(owner.pid()), SIGSTOP), 0);
    RealCapture real;

    // The GUI thread keeps turning while the read waits for the owner (up
    // to the presentation; making the window is not part of the wait).
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    heartbeat.start(20);
    QObject::connect(&real.coordinator(), &SnippetCaptureCoordinator::triggerCountChanged, &heartbeat,
                     &QTimer::stop);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    const bool shown = waitUntil([&] { return real.shown(); }, 10000);
    ::kill(pid_t(owner.pid()), SIGCONT);
    ASSERT_TRUE(shown);
    EXPECT_LT(longestGap, 500);
    EXPECT_TRUE(real.sheet()->editor()->toPlainText().isEmpty());
    EXPECT_EQ(real.coordinator().captureMessage(), SnippetCaptureCoordinator::kNoTextMessage);
}

TEST_F(GlobalCaptureX11, LargeSelectionArrivesWhole) {
    // Far above one X request: the owner sends it in parts.
    const QString line = QStringLiteral("0123456789abcdef\n");
    SelectionOwner owner(line, 40000);
    ASSERT_TRUE(owner.ready());
    const std::optional<QString> text = X11SelectedTextReader::readPrimaryNow(5000);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), line.size() * 40000);
    EXPECT_TRUE(text->startsWith(line + line));
}

} // namespace
} // namespace vantle
