// The capture on a real X server (Xvfb): the global shortcut pressed with
// synthetic key events, the PRIMARY selection of another program's window.
#include "CaptureScreenFixture.h"
#include "X11Programs.h"

#include "capture/ShortcutName.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "platform/x11/X11SelectedTextReader.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace vantle {
namespace {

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
};

// The capture with the desktop's own shortcut and reader; trust is given.
class RealCapture {
public:
    RealCapture()
        : capture(
              std::make_unique<SnippetCapture>(std::make_shared<X11SelectedTextReader>(), trust, &shortcut)) {
        capture->configure(store.get());
    }
    SnippetCaptureCoordinator& coordinator() const { return capture->coordinator(); }
    SnippetCaptureView* sheet() const { return capture->presenter().sheet(); }
    bool shown() const { return capture->presenter().window() && capture->presenter().window()->isVisible(); }

    std::shared_ptr<test::FakeTrust> trust = std::make_shared<test::FakeTrust>();
    std::unique_ptr<BoardStore> store = std::make_unique<BoardStore>(true, test::quietServices());
    X11GlobalShortcut shortcut;
    std::unique_ptr<SnippetCapture> capture;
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
