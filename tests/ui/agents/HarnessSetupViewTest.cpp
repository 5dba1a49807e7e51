// The agent tool tiles and the adapter set-up details, alone and in the
// AI tools screen's glow content and modal card.
#include "HarnessSetupFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {

// Three things are kept apart here: appearing reports once, refresh() only redraws, and
// setRefreshToken() reports when the token differs from the last one.
TEST_F(HarnessSetupViews, TilesReportReadinessOnAppearanceAndOnEachNewTokenOnly) {
    QList<bool> reports;
    QStringList opened;
    Page page(Theme::heroBackground());
    auto* tiles = new HarnessTilesView(
        0, [&](bool ready) { reports.append(ready); },
        [&](const HarnessDefinition& h) { opened.append(h.id); }, HarnessDefinition::all());
    page.hold(tiles);
    // The tiles are built and placed but not yet shown, and building them must not report.
    EXPECT_TRUE(reports.isEmpty());
    page.show();
    // There is one report for the whole set of tiles, not one for each tool.
    EXPECT_EQ(reports, QList<bool>{false});
    EXPECT_EQ(tiles->tile("claude")->accessibleName(), "Claude Code: NOT FOUND");
    EXPECT_EQ(tiles->tile("codex")->accessibleName(), "Codex: NOT FOUND");
    EXPECT_EQ(tiles->tile("codex")->accessibleDescription(), "Opens setup details.");

    // Codex appears; a redraw shows it but reports nothing.
    tool("codex");
    tool("codex-acp");
    // Claude Code gets its CLI without an adapter, which makes its tile say INSTALL where it said
    // NOT FOUND.
    tool("claude");
    tiles->refresh();
    EXPECT_EQ(tiles->tile("codex")->accessibleName(), "Codex: READY");
    EXPECT_EQ(tiles->tile("claude")->accessibleName(), "Claude Code: INSTALL");
    // The tiles were built with token 0, so this is no new token and the list keeps its single
    // entry.
    tiles->setRefreshToken(0);
    EXPECT_EQ(reports, QList<bool>{false});

    // Each new token reports, also the same answer twice.
    tiles->setRefreshToken(1);
    tiles->setRefreshToken(2);
    // Claude Code still lacks its adapter, yet the answer is true: one ready tool is enough.
    EXPECT_EQ(reports, (QList<bool>{false, true, true}));

    // A tile opens its details whatever its status, here once ready and once not, and hands over
    // the definition whose id is recorded.
    QTest::mouseClick(tiles->tile("codex"), Qt::LeftButton);
    QTest::mouseClick(tiles->tile("claude"), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{"codex", "claude"}));
}

TEST_F(HarnessSetupViews, NoToolsReportsFalseOnAppearance) {
    QList<bool> reports;
    Page page(Theme::heroBackground());
    tool("codex-acp"); // an adapter alone is nothing
    // The token starts at 7 instead of 0; the first report comes from appearing and does not
    // depend on the token's value.
    page.hold(new HarnessTilesView(7, [&](bool ready) { reports.append(ready); }, {}, {}));
    page.show();
    EXPECT_EQ(reports, QList<bool>{false});
}

TEST_F(HarnessSetupViews, TileScreenshotsInEveryStatus) {
    Page page(Theme::heroBackground());
    auto* tiles = new HarnessTilesView(0, {}, {}, HarnessDefinition::all());
    page.hold(tiles);
    page.resize(560, 340);
    page.show();
    const auto settle = [] { test::spin(60); };
    test::saveScreenshots(&page, "agent-tool-tiles", "not-found", settle);
    tool("claude");
    tool("codex");
    tool("codex-acp");
    // The tools were added while the page was already on show, so the tiles have to look again
    // before the second picture.
    tiles->refresh();
    test::saveScreenshots(&page, "agent-tool-tiles", "install-and-ready", settle);
    // These checks tie the picture to its name: one tile without its adapter beside one that is
    // ready.
    EXPECT_EQ(tiles->shownStatus("claude").kind, Kind::adapterMissing);
    EXPECT_EQ(tiles->shownStatus("codex").kind, Kind::ready);
}

TEST_F(HarnessSetupViews, DetailsShowWhatEachStatusNeeds) {
    AdapterInstaller installer;
    AdapterInstallWatch install(installer);
    const HarnessDefinition codex = HarnessDefinition::codex();
    // Each case pairs a status with the description it should give and with the parts that should
    // be visible under it.
    struct Case {
        HarnessStatus status;
        QString description;
        bool hint, command, install;
    };
    const QList<Case> cases{
        {HarnessStatus::cliMissing(),
         "vantle drives Codex through its command-line app, which isn't on this computer yet.", true, false,
         false},
        {HarnessStatus::adapterMissing("/bin/codex"),
         "The Codex CLI is installed and signed in. One small adapter connects it to vantle:", false, true,
         true},
        {HarnessStatus::ready("/bin/codex", "/bin/codex-acp"),
         "Connected. vantle talks to Codex over the Agent Client Protocol and reuses the sign-in you already "
         "have "
         "\u2014 nothing else to configure.",
         false, false, false},
    };
    Page page(Theme::surface());
    auto* details = new HarnessDetailContent(codex, HarnessStatus::cliMissing(), &install, {});
    page.hold(details);
    page.show();
    // One view goes through all the statuses in turn, so a part left over from the case before is
    // noticed too: the command and button shown for the missing adapter must be gone again once
    // the tool is ready.
    for (const Case& c : cases) {
        details->setStatus(c.status);
        EXPECT_EQ(details->descriptionLabel()->fullText(), c.description);
        EXPECT_EQ(visible(details->hintLabel()), c.hint);
        EXPECT_EQ(visible(details->commandBox()), c.command);
        EXPECT_EQ(visible(details->installButton()), c.install);
        // The installing and installed rows belong to the progress of an install, not to the
        // status. None was started here, so both stay hidden in every case.
        EXPECT_FALSE(visible(details->installingRow()));
        EXPECT_FALSE(visible(details->installedRow()));
    }
    // The last case was ready, so the hint is hidden by now; its text can be read all the same.
    EXPECT_EQ(details->hintLabel()->fullText(),
              "Install the Codex CLI from developers.openai.com/codex, then sign in once.");
}

// The parameter says whether reduced motion is on. It decides about the burst only: the toast and
// the registration are expected either way.
class GlowInstall : public HarnessSetupViews, public ::testing::WithParamInterface<bool> {};

// The click starts the install, its success leads to a new status check, and the change to ready
// sets off the celebration, the toast and the registration. A later check of a tool that is
// already ready repeats the registration alone.
TEST_P(GlowInstall, ASuccessfulInstallCelebratesOnceAndRegistersTheServer) {
    const bool reduceMotion = GetParam();
    // Set before the glow content is built, so that the whole life of the view runs under the
    // setting being tested.
    Defaults::standard().setBool(ReduceMotion::kDefaultsKey, reduceMotion);
    tool("codex");
    claudeRecordingCalls();
    installStepThatAdds("codex-acp");

    Page page(Theme::surface());
    auto* glow = new HarnessSetupGlowContent(HarnessDefinition::codex(), *store);
    page.hold(glow);
    page.resize(420, 460);
    page.show();
    // Starting out not ready is what makes the later ready a change to celebrate. A view that
    // finds the tool ready from the start has wasReady() true and its tick stays at 0.
    EXPECT_FALSE(glow->wasReady());
    EXPECT_TRUE(visible(glow->details()->installButton()));
    // Pictures are taken in the full-motion run only; the other run would use the same names for
    // them.
    if (!reduceMotion)
        test::saveScreenshots(&page, "adapter-setup", "install", [&] {
            page.fitContent();
            test::spin(60);
        });

    QTest::mouseClick(glow->details()->installButton(), Qt::LeftButton);
    // There is no wait between the click and this check: the row must replace the button at once,
    // before npm has answered.
    EXPECT_TRUE(visible(glow->details()->installingRow()));
    EXPECT_FALSE(visible(glow->details()->installButton()));
    ASSERT_TRUE(test::waitUntil([&] { return glow->details()->status().kind == Kind::ready; }, 20000));

    // The tick counts celebrations and stays at 1, while activeBursts() falls back to 0 when the
    // burst has run out. This is therefore read as soon as the status is ready.
    EXPECT_EQ(glow->celebrationTick(), reduceMotion ? 0 : 1);
    EXPECT_EQ(glow->spray()->activeBursts(), reduceMotion ? 0 : 1);
    // The toast is checked without regard to the parameter, since reduced motion takes away the
    // burst but not the message.
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, "Codex connected");
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::success);
    EXPECT_TRUE(visible(glow->details()->descriptionLabel()));
    EXPECT_FALSE(visible(glow->details()->installedRow())); // ready: nothing under the description
    // Three recorded calls show that the last one has started, and isRunning() turning false that
    // it has also ended. Only then is the list complete.
    ASSERT_TRUE(test::waitUntil(
        [&] { return claudeCalls().size() == 3 && !LocalServerRegistrar::isRunning(); }, 10000));
    EXPECT_EQ(claudeCalls(), registrationCalls());
    if (!reduceMotion) {
        // The ready look, once the celebration's burst has run out.
        ASSERT_TRUE(test::waitUntil([&] { return glow->spray()->activeBursts() == 0; }, 5000));
        test::saveScreenshots(&page, "adapter-setup", "ready", [&] {
            page.fitContent();
            test::settledGrab(page);
        });
    }

    // Checking again registers again but celebrates no more.
    store->showToast("other", ToastMessage::ToastType::info);
    glow->refreshStatus();
    EXPECT_EQ(glow->celebrationTick(), reduceMotion ? 0 : 1);
    // The unrelated toast serves as a marker: had the check celebrated again, "Codex connected"
    // would have replaced it.
    EXPECT_EQ(store->toast()->message, "other");
    // The record is appended to and not cleared in between, so the first registration's 3 calls
    // and this one's 3 make 6.
    ASSERT_TRUE(test::waitUntil(
        [&] { return claudeCalls().size() == 6 && !LocalServerRegistrar::isRunning(); }, 10000));
}

// The name function replaces the default index, so the runs end in "full" for false and "reduced"
// for true.
INSTANTIATE_TEST_SUITE_P(ReduceMotion, GlowInstall, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "reduced" : "full"; });

TEST_F(HarnessSetupViews, AToolReadyFromTheStartIsNotCelebrated) {
    tool("claude");
    // Detection accepts this adapter name for Claude Code as well as claude-agent-acp, which the
    // sheet's tests use.
    tool("claude-code-acp");
    claudeRecordingCalls();
    auto glow = std::make_unique<HarnessSetupGlowContent>(HarnessDefinition::claudeCode(), *store);
    glow->show();
    EXPECT_TRUE(glow->wasReady());
    EXPECT_EQ(glow->details()->status().kind, Kind::ready);
    // Ready before and ready now is no change, so checking again shows neither a burst nor a
    // toast.
    glow->refreshStatus();
    EXPECT_EQ(glow->celebrationTick(), 0);
    EXPECT_FALSE(store->toast());
    ASSERT_TRUE(test::waitUntil(
        [&] { return claudeCalls().size() == 3 && !LocalServerRegistrar::isRunning(); }, 10000));
}

TEST_F(HarnessSetupViews, OneRegistrationRunsAtATime) {
    tool("claude");
    tool("claude-code-acp");
    // Registration that takes a while to answer.
    test::writeTool(bin + "/claude",
                    "echo \"$*\" >> \"$HOME/claude-calls\"\nsleep 0.3\n[ \"$2\" = get ] && exit 1\n"
                    "exit 0\n");
    HarnessSetupSheet sheet(HarnessDefinition::claudeCode(), {}, *store);
    // Each call to the slow `claude` sleeps 0.3 seconds, so a registration of three calls takes
    // about 0.9. The second and third refresh come at once after the first and find it still
    // running.
    sheet.refreshStatus();
    sheet.refreshStatus();
    sheet.refreshStatus();
    // Waiting for the end alone is enough, because refreshStatus() has the registration marked as
    // running before it returns.
    ASSERT_TRUE(test::waitUntil([&] { return !LocalServerRegistrar::isRunning(); }, 10000));
    // The record must hold exactly one registration's calls; a second run beside the first would
    // have added its own lines.
    EXPECT_EQ(claudeCalls(), registrationCalls());
}

// A `claude` that never answers (here: while ~/claude-hangs exists, with a
// child of its own) is killed with its group when the time-out expires; the
// registration fails without going on, and the next one runs.
TEST_F(HarnessSetupViews, AHungRegistrationIsStoppedAndTheNextOneRuns) {
    tool("claude");
    tool("claude-code-acp");
    test::writeTool(bin + "/claude", "echo \"$*\" >> \"$HOME/claude-calls\"\n"
                                     "if [ -e \"$HOME/claude-hangs\" ]; then\n"
                                     "  echo $$ > \"$HOME/claude-pid\"; sleep 600 & sleep 600\n"
                                     "fi\n"
                                     "[ \"$2\" = get ] && exit 1\n"
                                     "exit 0\n");
    // The script looks for this file on each call, so the same `claude` can hang now and answer
    // later without being rewritten.
    test::writeFileAt(home + "/claude-hangs", "");
    QFile::remove(home + "/claude-pid");
    // The registration is replaced by the same function with a time-out of 400 ms, so that the
    // test reaches the expiry quickly.
    LocalServerRegistrar::setRegister([](quint16 port, QString token) {
        return registerLocalMCPServer(port, std::move(token), {}, std::chrono::milliseconds(400));
    });
    HarnessSetupSheet sheet(HarnessDefinition::claudeCode(), {}, *store);

    sheet.refreshStatus();
    ASSERT_TRUE(LocalServerRegistrar::isRunning());
    // The script writes its process id just before it sleeps, so the file shows that the call has
    // really started and is about to hang.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(home + "/claude-pid"); }, 10000));
    const qint64 leader = test::fileLines(home + "/claude-pid").value(0).toLongLong();
    // An empty or unreadable file would give 0, and the checks on the process group below would
    // then say nothing about the tool.
    ASSERT_GT(leader, 0);
    const bool ended = test::waitUntil([] { return !LocalServerRegistrar::isRunning(); }, 8000);
    // If the time-out did not work, the group is killed here before the assertion leaves the test;
    // otherwise its sleeps would go on for up to 600 seconds.
    if (!ended)
        ProcessGroup::signal(leader, SIGKILL);
    ASSERT_TRUE(ended) << "the hung registration still runs";
    // The question is put to the group, not to the leader alone, so the background sleep also has
    // to be gone.
    EXPECT_TRUE(test::waitUntil([&] { return !ProcessGroup::isAlive(leader); }, 5000))
        << "the tool's child outlived it";
    // A `get` that was killed is not the same as one that answered 1: the registration stops there
    // and makes no further call.
    EXPECT_EQ(claudeCalls(), QStringList{"mcp get vantle-local"});

    // Both files have to go: the first so that `claude` answers again, the second so that the
    // earlier `get` does not stand in front of the new calls.
    QFile::remove(home + "/claude-hangs");
    QFile::remove(home + "/claude-calls");
    sheet.refreshStatus();
    ASSERT_TRUE(test::waitUntil([&] { return !LocalServerRegistrar::isRunning(); }, 10000));
    EXPECT_EQ(claudeCalls(), registrationCalls());
}

TEST_F(HarnessSetupViews, AFailedInstallShowsItsMessageUnderTheButton) {
    tool("codex");
    installStep("echo 'npm ERR! 404 Not Found'\nexit 1\n");
    Page page(Theme::surface());
    auto* glow = new HarnessSetupGlowContent(HarnessDefinition::codex(), *store);
    page.hold(glow);
    page.resize(420, 460);
    page.show();
    QTest::mouseClick(glow->details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return glow->installer()->phase().kind == PhaseKind::failed; }, 20000));
    // The button is back beside the message, so the install can be tried again from the same view.
    EXPECT_TRUE(visible(glow->details()->installButton()));
    EXPECT_TRUE(visible(glow->details()->failureLabel()));
    // The number comes from the script's `exit 1` and the rest from npm's own line, with the
    // leading "npm ERR! " taken off. The newer prefix "npm error " is dropped in the same way.
    EXPECT_EQ(glow->details()->failureLabel()->fullText(), "Install exited with status 1: 404 Not Found");
    // The failure is kept in the installer's phase, not in the status, which still says what is
    // missing on the computer.
    EXPECT_EQ(glow->details()->status().kind, Kind::adapterMissing);
    EXPECT_FALSE(store->toast());
    EXPECT_EQ(glow->celebrationTick(), 0);
    test::saveScreenshots(&page, "adapter-setup", "failed", [&] {
        page.fitContent();
        test::spin(60);
    });
}

// The adapter's installer is shared, but each view shows its own result: a
// view opened after another's install failed starts afresh, and the other
// keeps showing its failure.
TEST_F(HarnessSetupViews, AViewOpenedLaterLeavesAnotherViewsFailureOnShow) {
    tool("claude");
    installStep("echo 'npm error 404 Not Found - GET https://r/x'\nexit 1\n");
    Page page(Theme::surface());
    auto* sheet = new HarnessSetupSheet(HarnessDefinition::claudeCode(), {}, *store);
    page.hold(sheet);
    page.resize(520, 900);
    page.show();
    QTest::mouseClick(sheet->details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return visible(sheet->details()->failureLabel()); }, 20000));

    auto glow = std::make_unique<HarnessSetupGlowContent>(HarnessDefinition::claudeCode(), *store);
    glow->show();
    // What installer() returns belongs to this view: it is idle here while the sheet's stands at
    // failed, although both views are for the same adapter.
    EXPECT_EQ(glow->installer()->phase().kind, PhaseKind::idle);
    EXPECT_TRUE(visible(glow->details()->installButton()));
    EXPECT_FALSE(visible(glow->details()->failureLabel()));
    // Checked again after the glow content has appeared, since it is the opening of a second view
    // that could have cleared the first one's message.
    EXPECT_TRUE(visible(sheet->details()->failureLabel()));
    EXPECT_EQ(sheet->details()->failureLabel()->fullText(),
              "Install exited with status 1: 404 Not Found - GET https://r/x");
}

TEST_F(HarnessSetupViews, AnInstalledAdapterThatDetectionCannotFindStaysInstall) {
    tool("codex");
    // npm names no prefix, so the new adapter stays out of sight.
    test::writeTool(bin + "/npm", "case \"$1\" in prefix) exit 1 ;; esac\necho ok\n");
    // The `npm` above fails only for `prefix`. Any other call prints a line and exits 0, so the
    // install itself succeeds without adding an adapter.
    AdapterInstaller installer;
    AdapterInstallWatch install(installer);
    int changes = 0;
    HarnessDetailContent details(HarnessDefinition::codex(), harnessStatus(HarnessDefinition::codex()),
                                 &install, [&] { ++changes; });
    details.show();
    QTest::mouseClick(details.installButton(), Qt::LeftButton);
    // The callback only counts here. One call is expected for the finished install.
    ASSERT_TRUE(test::waitUntil([&] { return changes == 1; }, 20000));
    EXPECT_EQ(installer.phase().kind, PhaseKind::succeeded);
    // A successful install with the adapter still missing is a state of its own: the installed row
    // takes the button's place, and the command stays on show.
    EXPECT_TRUE(visible(details.installedRow()));
    EXPECT_TRUE(visible(details.commandBox()));
    EXPECT_FALSE(visible(details.installButton()));
    test::saveScreenshots(&details, "adapter-setup-details", "installed", [] { test::spin(60); });
}

TEST_F(HarnessSetupViews, CancellingAnInstallLeavesNoNpmProcessBehind) {
    tool("codex");
    // npm's own child ignores SIGTERM, as a busy install script may.
    installStep(R"(sh -c 'trap "" TERM; echo $$ > "$HOME/child"; exec sleep 300' &
echo "$$" > "$HOME/npm-pid"
echo working
wait
)");
    AdapterInstaller installer;
    AdapterInstallWatch install(installer);
    int changes = 0;
    HarnessDetailContent details(HarnessDefinition::codex(), harnessStatus(HarnessDefinition::codex()),
                                 &install, [&] { ++changes; });
    details.show();
    QTest::mouseClick(details.installButton(), Qt::LeftButton);
    // npm and its child write their files in either order, so both are awaited. Asking for lines,
    // not for the files' existence, also covers a file that is created but still empty.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !test::fileLines(home + "/child").isEmpty() &&
                   !test::fileLines(home + "/npm-pid").isEmpty();
        },
        20000));
    const qint64 npm = test::fileLines(home + "/npm-pid").value(0).toLongLong();
    // The inner shell writes its id before `exec`, which keeps the id, so this names the sleep. An
    // ignored signal stays ignored across `exec`, so the sleep does not end on SIGTERM either.
    const qint64 child = test::fileLines(home + "/child").value(0).toLongLong();
    ASSERT_GT(npm, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(visible(details.installingRow()));
    // The desktop's small progress indicator turns beside the word, not the
    // brand spinner.
    auto* indicator = details.installingRow()->findChild<ProgressIndicator*>();
    // The indicator is looked up inside the row, so one elsewhere in the details would not count.
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isRotating());
    EXPECT_EQ(indicator->size(), QSize(16, 16));
    EXPECT_FALSE(details.installingRow()->findChild<VantleSpinner*>());
    test::saveScreenshots(&details, "adapter-setup-details", "installing", [] { test::spin(60); });

    // What the onboarding does when its detail modal closes.
    install.cancel();
    // The view goes back to the button at once and does not wait for the processes to end.
    EXPECT_TRUE(visible(details.installButton()));
    EXPECT_FALSE(visible(details.installingRow()));
    // The child outlasts a SIGTERM and may live through the whole grace period, so the limit is
    // that period plus 5 seconds for the stronger end.
    EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(npm) && test::processEnded(child); },
                                AdapterInstaller::kCancelGraceMs + 5000));
}

// The details as the AI tools screen shows them, at the widths a page or a
// modal card gives them: the install command wraps whole, never cut to the
// first line of its box, and the details stay at most 360 wide and centred.
TEST_F(HarnessSetupViews, TheGlowDetailsHoldTheWholeCommandAtEveryWidth) {
    tool("codex");
    // The widths lie below, at and above the details' maximum of 360.
    for (int width : {300, 360, 420, 560}) {
        // Adds the width to any failure message, since the same checks run four times.
        SCOPED_TRACE(width);
        Page page(Theme::surface());
        auto* glow = new HarnessSetupGlowContent(HarnessDefinition::codex(), *store);
        page.hold(glow);
        page.resize(width, 520);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        test::spin(50);
        EXPECT_EQ(cutLabels(&page).join(" | ").toStdString(), "");
        auto* command = glow->details()->commandBox()->findChild<CommandLabel*>();
        ASSERT_TRUE(command);
        // This compares the text the label holds; whether all of it is also drawn is what the
        // check for cut labels covers.
        EXPECT_EQ(command->command(), HarnessDefinition::codex().adapterInstallCommand);
        EXPECT_LE(glow->details()->width(), HarnessDetailContent::kMaximumWidth);
        // The narrower of the two wins: a glow content 300 wide gives details of 300, one 420 wide
        // gives 360.
        EXPECT_EQ(glow->details()->width(), std::min(HarnessDetailContent::kMaximumWidth, glow->width()));
        // Centres are whole pixels, so an uneven remainder can put the two 1 apart.
        EXPECT_NEAR(glow->details()->geometry().center().x(), glow->rect().center().x(), 1);
    }
}

// The details in the profile's modal card: a failure's message makes the
// card grow to hold it, rather than cutting the details.
TEST_F(HarnessSetupViews, TheModalCardGrowsWithAFailedInstall) {
    tool("codex");
    installStep(
        "echo 'npm error code E404'\n"
        "echo 'npm error 404 Not Found - GET https://registry.npmjs.org/@agentclientprotocol%2fcodex-acp "
        "- Not found: the package @agentclientprotocol/codex-acp@latest is not in this registry'\nexit 1\n");
    Page page(Theme::appBackground());
    page.resize(900, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* presented = new BoolBinding(false, &page);
    // The modal gets a function that builds its content, not a finished widget, so the glow
    // content has to be looked up in the card once it is open.
    BlurModalModifier modal(&page, presented, [&]() -> QWidget* {
        return new HarnessSetupGlowContent(HarnessDefinition::codex(), *store);
    });
    presented->setValue(true);
    // Gives the modal time to finish opening, so that the height taken below is the card's resting
    // one.
    test::spin(600);
    QWidget* card = modal.card();
    ASSERT_TRUE(card);
    auto* glow = card->findChild<HarnessSetupGlowContent*>();
    ASSERT_TRUE(glow);
    const int before = card->height();
    EXPECT_EQ(cutLabels(card).join(" | ").toStdString(), "");

    QTest::mouseClick(glow->details()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return glow->installer()->phase().kind == PhaseKind::failed; }, 20000));
    // The phase turns to failed before the card is laid out again, so the growth is waited for
    // separately.
    ASSERT_TRUE(test::waitUntil([&] { return card->height() > before; }, 3000)) << "the card kept its height";
    EXPECT_EQ(cutLabels(card).join(" | ").toStdString(), "");
    // The button's rectangle is mapped into the card's coordinates, where a button pushed past the
    // card's edge no longer lies inside its rectangle.
    const QRect button(glow->details()->installButton()->mapTo(card, QPoint()),
                       glow->details()->installButton()->size());
    EXPECT_TRUE(card->rect().contains(button));
    // Growing is not enough by itself: a card that gained 10 pixels for a message needing 40 would
    // pass the check above but fail this one.
    EXPECT_GE(card->height(), card->heightForWidth(card->width()));
}

} // namespace
