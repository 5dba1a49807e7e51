// The adapter set-up sheet as the card inspector shows it.
#include "HarnessSetupFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {


// The sheet as the inspector shows it, in a window of its own whose size is
// the sheet's: the command wraps whole, and a failure makes the window grow.
TEST_F(HarnessSetupViews, TheSheetsWindowFitsTheWrappedCommandAndAFailure) {
    // Only the CLI is put in place. With its adapter missing, the sheet opens on the install step
    // and so has a command to wrap.
    tool("claude");
    // The second line is long on purpose: the failure text has to take up more room than the idle
    // sheet has for it.
    installStep("echo 'npm error code E404'\n"
                "echo 'npm error 404 Not Found - GET "
                "https://registry.npmjs.org/@agentclientprotocol%2fclaude-agent-acp "
                "- Not found: the package @agentclientprotocol/claude-agent-acp@latest is not in this registry'\nexit 1\n");
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    auto* sheet = new HarnessSetupSheet(HarnessDefinition::claudeCode(), {}, *store);
    Sheet* window = Sheet::present(sheet, &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::spin(100);
    // Joined into one string, the list prints its entries when the check fails; an empty string
    // means that no label is cut.
    EXPECT_EQ(cutLabels(window).join(" | ").toStdString(), "");

    QTest::mouseClick(sheet->details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(
        test::waitUntil([&] { return sheet->installer()->phase().kind == PhaseKind::failed; }, 20000));
    // The installer's phase and the label are waited for separately, because the label may appear
    // only after the phase has changed.
    ASSERT_TRUE(test::waitUntil([&] { return visible(sheet->details()->failureLabel()); }));
    test::spin(200);
    EXPECT_EQ(cutLabels(window).join(" | ").toStdString(), "");
    test::saveScreenshots(window, "adapter-setup-sheet", "failed", [] { test::spin(60); });
    // Also once each appearance has been drawn.
    EXPECT_EQ(cutLabels(window).join(" | ").toStdString(), "");
    window->finish();
}

// The callback only counts and leaves the sheet open, so both ways of closing can be tried on one
// sheet: Escape makes the count 1, the button makes it 2.
TEST_F(HarnessSetupViews, SheetSaysDoneWhenReadyAndEscapeCloses) {
    int closes = 0;
    tool("claude");
    auto sheet = std::make_unique<HarnessSetupSheet>(
        HarnessDefinition::claudeCode(), [&] { ++closes; }, *store);
    sheet->show();
    EXPECT_EQ(sheet->width(), HarnessSetupSheet::kWidth);
    EXPECT_EQ(sheet->closeButton()->text(), "Close");
    test::saveScreenshots(sheet.get(), "adapter-setup-sheet", "install", [] { test::spin(60); });
    // The adapter arrives after the sheet is shown, so it is refreshStatus() that turns Close into
    // Done. The recording `claude` must be in place before that call, which also starts the
    // registration.
    tool("claude-agent-acp");
    claudeRecordingCalls();
    sheet->refreshStatus();
    EXPECT_EQ(sheet->closeButton()->text(), "Done");
    EXPECT_EQ(sheet->details()->status().kind, Kind::ready);
    sheet->activateWindow();
    sheet->setFocus();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 2);
    // The registration runs on after refreshStatus() returns. Its running state is static and so
    // shared between tests; waiting for the end keeps this run out of the next one.
    ASSERT_TRUE(test::waitUntil(
        [&] { return claudeCalls().size() == 3 && !LocalServerRegistrar::isRunning(); }, 10000));
}

// Both the sheet and the glow content are asked, since each can start a registration from its own
// refreshStatus().
TEST_F(HarnessSetupViews, WithoutALocalServerAReadyToolRegistersNothing) {
    auto serverless = test::storeWithServer(false);
    ASSERT_FALSE(serverless->mcpServer());
    tool("claude");
    tool("claude-agent-acp");
    claudeRecordingCalls();
    HarnessSetupSheet sheet(HarnessDefinition::claudeCode(), {}, *serverless);
    sheet.refreshStatus();
    HarnessSetupGlowContent glow(HarnessDefinition::claudeCode(), *serverless);
    glow.refreshStatus();
    EXPECT_FALSE(LocalServerRegistrar::isRunning());
    // A recorded call would come from another process, so an unwanted one gets 300 ms to write its
    // line before the list is checked.
    test::spin(300);
    EXPECT_TRUE(claudeCalls().isEmpty());
}

// An install that ends ready: the sheet's window takes the ready content's
// own height, as a sheet opened on a ready tool has, and stays centred on
// its window.
TEST_F(HarnessSetupViews, TheSheetTakesTheReadyContentsHeightWhenTheInstallEnds) {
    tool("claude");
    claudeRecordingCalls();
    // The step leaves an executable file with nothing but a shebang, which is enough for detection
    // to report the tool as ready.
    installStep("sleep 0.3\n" // long enough to be seen installing
                "mkdir -p \"$HOME/npm-prefix/bin\"\n"
                "printf '#!/bin/sh\\n' > \"$HOME/npm-prefix/bin/claude-agent-acp\"\n"
                "chmod +x \"$HOME/npm-prefix/bin/claude-agent-acp\"\n");
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto* sheet = new HarnessSetupSheet(HarnessDefinition::claudeCode(), {}, *store);
    Sheet* window = Sheet::present(sheet, &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The Manhattan length adds both offsets: 1 pixel off each way gives 2 and passes, 2 and 1
    // give 3 and fail.
    const auto centred = [&] {
        return (window->geometry().center() - owner.geometry().center()).manhattanLength() <= 2;
    };
    ASSERT_TRUE(test::waitUntil(centred));
    // Measured once the window has settled in the centre, with the install command and button
    // still on show.
    const int idle = window->height();

    QTest::mouseClick(sheet->details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->details()->status().kind == Kind::ready; }, 20000));
    // The status changes first and the window follows, so the smaller height needs a wait of its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return window->height() < idle; }, 5000)) << "kept " << idle;

    // The same sheet opened on the tool once it is ready.
    auto* fresh = new HarnessSetupSheet(HarnessDefinition::claudeCode(), {}, *store);
    Sheet* freshWindow = Sheet::present(fresh, &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(freshWindow));
    ASSERT_EQ(fresh->details()->status().kind, Kind::ready);
    // Comparing with a fresh window, not with a fixed number, keeps the check valid for other
    // fonts and styles.
    EXPECT_TRUE(test::waitUntil([&] { return window->height() == freshWindow->height(); }))
        << window->height() << " against " << freshWindow->height();
    // A window that shrank by 40 pixels with its top edge fixed would have its centre 20 pixels
    // too high, well over the 2 allowed.
    EXPECT_TRUE(test::waitUntil(centred)) << "the sheet stayed where its old height put it";
    EXPECT_EQ(cutLabels(window).join(" | ").toStdString(), "");
    freshWindow->finish();
    test::saveScreenshots(window, "adapter-setup-sheet", "ready", [] { test::spin(60); });
    window->finish();
    ASSERT_TRUE(test::waitUntil([] { return !LocalServerRegistrar::isRunning(); }, 10000));
}

} // namespace
