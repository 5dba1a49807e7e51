// The capture keys held by another X client: at the capture's start, and
// after a new keyboard map puts their letter on a key that client holds.
// Told in the pane and in a toast as keys refused, and taken once the other
// client lets go: when the pane opens, and on the retry's interval.
#include "RealCapture.h"
#include "X11Programs.h"

#include "capture/ShortcutName.h"
#include "capture/ShortcutSettings.h"
#include "ui/profile/CaptureSettingsView.h"
#include "ui/profile/ShortcutRecorderField.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

namespace vantle {
namespace {

using test::KeyboardLayout;
using test::KeysHeldByAnotherClient;
using test::RealCapture;
using test::SelectionOwner;
using test::waitUntil;
using test::xdotool;

const QString kTaken = QStringLiteral("Another program already uses Ctrl+Alt+S.");

class ShortcutRetakeX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
    }
    // Whether the store's toast, shown now, says `problem`.
    static bool toldInAToast(const RealCapture& real, const QString& problem) {
        return real.store->toast() && real.store->toast()->message.contains(problem);
    }
    // The chord pressed as a person does captures the selection.
    static bool chordCaptures(RealCapture& real, const QString& selected) {
        const int before = real.coordinator().triggerCount();
        return xdotool({"key", "ctrl+alt+s"}) && waitUntil([&] {
                   return real.coordinator().triggerCount() == before + 1 && real.shown() &&
                          real.sheet()->editor()->toPlainText() == selected;
               });
    }
};

TEST_F(ShortcutRetakeX11, KeysAnotherClientHeldAtStartAreTakenWhenThePaneOpensAfterItLetGo) {
    SelectionOwner owner(QStringLiteral("picked"));
    ASSERT_TRUE(owner.ready());
    KeysHeldByAnotherClient holder('s');
    ASSERT_TRUE(holder.holds());
    RealCapture real;
    EXPECT_EQ(real.coordinator().shortcutProblem(), kTaken);
    EXPECT_TRUE(toldInAToast(real, kTaken));

    CaptureSettingsView pane(ShortcutSettings::shared(), {});
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.recorder()->problemText(), kTaken);
    EXPECT_TRUE(pane.recorder()->accessibleDescription().endsWith(kTaken))
        << pane.recorder()->accessibleDescription().toStdString();
    // Opened again while the other client still holds them: still told.
    pane.hide();
    pane.show();
    EXPECT_EQ(pane.recorder()->problemText(), kTaken);

    pane.hide();
    holder.letGo();
    pane.show();
    EXPECT_TRUE(pane.recorder()->problemText().isEmpty()) << pane.recorder()->problemText().toStdString();
    EXPECT_TRUE(real.coordinator().shortcutProblem().isEmpty());
    EXPECT_TRUE(chordCaptures(real, QStringLiteral("picked")));
}

TEST_F(ShortcutRetakeX11, KeysLostToAnotherClientOnANewKeyboardMapAreToldAndTakenAgainOnceFree) {
    SelectionOwner owner(QStringLiteral("picked"));
    ASSERT_TRUE(owner.ready());
    KeyboardLayout original;
    RealCapture real;
    ASSERT_TRUE(real.coordinator().shortcutProblem().isEmpty());
    real.coordinator().setRetakeIntervalForTesting(200);
    const auto putBack = qScopeGuard(
        [] { QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us", "-variant", ""}); });

    // Dvorak's S is on the key of US's semicolon, which the other client
    // holds with Ctrl+Alt.
    KeysHeldByAnotherClient holder(';');
    ASSERT_TRUE(holder.holds());
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us", "-variant", "dvorak"}), 0);
    ASSERT_TRUE(waitUntil([&] { return real.coordinator().shortcutProblem() == kTaken; }))
        << real.coordinator().shortcutProblem().toStdString();
    EXPECT_TRUE(toldInAToast(real, kTaken));
    EXPECT_EQ(ShortcutSettings::shared().problem(ShortcutName::captureSnippet().name), kTaken);

    holder.letGo();
    EXPECT_TRUE(waitUntil([&] { return real.coordinator().shortcutProblem().isEmpty(); }));
    EXPECT_TRUE(ShortcutSettings::shared().problem(ShortcutName::captureSnippet().name).isEmpty());
    EXPECT_TRUE(chordCaptures(real, QStringLiteral("picked")));
}

} // namespace
} // namespace vantle
