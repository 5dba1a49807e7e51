// The set-up building blocks and the AI tools screen on screen.
#include "SetupPage.h"

#include "agents/HarnessDetector.h"
#include "agents/LoginShell.h"
#include "mcp/MCPAuthToken.h"
#include "platform/Defaults.h"
#include "support/TestUtil.h"
#include "ui/agents/ClaudeCodeSetupView.h"
#include "ui/agents/HarnessDetailContent.h"
#include "ui/agents/HarnessSetupGlowContent.h"
#include "ui/agents/LocalServerRegistrar.h"
#include "ui/agents/RoundedPanel.h"
#include "ui/agents/SetupBlocks.h"
#include "ui/agents/ServerProblemLine.h"
#include "ui/agents/SetupCommands.h"
#include "ui/agents/StatusBadge.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/StyledButton.h"
#include "ui/components/VantleSpinner.h"
#include "ui/effects/ReduceMotion.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantle;
using vantle::test::SetupPage;
using vantle::test::shoot;
using vantle::test::shownInWindow;

namespace {


// ---- Building blocks ----

// What `widget` paints itself (no background, no children), on nothing, at
// `scale` times its size.
QImage ownPainting(QWidget* widget, int scale = 1) {
    // The image is sized in pixels: a 120 by 60 widget at scale 4 gives 480 by 240.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set the widget paints in its own points. Without it, a painting at scale 4
    // would fill only the top left quarter of the width and height.
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels. Starting from transparent makes each pixel's alpha
    // afterwards the widget's own coverage.
    image.fill(Qt::transparent);
    // Empty flags replace the defaults, which would also draw the window background and the
    // children and so hide the widget's own shape.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The picture a path should give: black, antialiased, on nothing, so a pixel's alpha from 0 to 255
// says how much of it the path covers. Unlike ownPainting, this takes the size in pixels and the
// path in points.
QImage coverage(const QPainterPath& path, QSize size, int scale) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Brings the path's points to pixels, so the result can be compared pixel by pixel with an
    // ownPainting of the same scale.
    painter.scale(scale, scale);
    painter.fillPath(path, Qt::black);
    return image;
}

// The bounds of what `image` covers, in points of `scale` pixels.
QRectF coveredBounds(const QImage& image, int scale) {
    // Starts as a null rectangle, which a union ignores, so the first covered pixel sets the
    // bounds. An image with nothing on it gives an empty result. Faintly covered edge pixels count
    // too.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return QRectF(bounds.x() / qreal(scale), bounds.y() / qreal(scale), bounds.width() / qreal(scale),
                  bounds.height() / qreal(scale));
}

// Where a quarter-circle corner and the continuous one of the same radius
// clearly differ, `painted` (at `scale`) covers each pixel as the continuous
// one does.
void expectContinuousCorners(const QImage& painted, int scale, const QRectF& shape, qreal radius,
                             const char* what) {
    QPainterPath round;
    round.addRoundedRect(shape, radius, radius);
    const QImage circular = coverage(round, painted.size(), scale);
    const QImage continuous = coverage(ContinuousShape::roundedRect(shape, radius), painted.size(), scale);
    // A translucent fill covers at most its own opacity.
    int fill = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            fill = std::max(fill, qAlpha(painted.pixel(x, y)));
    // Also guards the division by fill below. It leaves only this helper; the calling test goes
    // on.
    ASSERT_GT(fill, 0) << what;
    int telling = 0;
    int wrong = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const int expected = qAlpha(continuous.pixel(x, y));
            // Pixels where both corner shapes cover nearly the same say nothing about which one
            // was painted. The limit of 60 is twice the tolerance of 30 used below, so a pixel
            // painted exactly as the circle's can never pass for the continuous one.
            if (std::abs(expected - qAlpha(circular.pixel(x, y))) < 60)
                continue;
            ++telling;
            // Scales the painted alpha up as if the fill were opaque. With a fill of 128, a
            // painted alpha of 64 becomes 64 * 255 / 128 = 127, about half covered, and is
            // compared with the expected coverage on that footing.
            wrong += std::abs(qAlpha(painted.pixel(x, y)) * 255 / fill - expected) > 30;
        }
    }
    // Without enough pixels that tell the shapes apart, a count of no wrong ones would prove
    // nothing.
    EXPECT_GE(telling, 8) << what;
    EXPECT_EQ(wrong, 0) << what << ": " << wrong << " of " << telling << " corner pixels are a circle's";
}

TEST(SetupBlocks, PanelsBadgesBlocksAndSegmentsHaveContinuousCorners) {
    test::setUpLook();
    // At four pixels to the point the small difference between the two corner curves spreads over
    // enough pixels to be counted.
    constexpr int kScale = 4;
    RoundedPanel panel(Theme::surfaceRaised(), 14);
    panel.resize(120, 60);
    const QImage panelPainting = ownPainting(&panel, kScale);
    expectContinuousCorners(panelPainting, kScale, QRectF(panel.rect()), 14, "panel");

    StatusBadge badge;
    badge.setBadge("READY", Theme::accentLime(), Theme::onAccent());
    // No layout holds the badge here, so it has to be given its size before it is painted.
    badge.resize(badge.sizeHint());
    const QImage badgePainting = ownPainting(&badge, kScale);
    expectContinuousCorners(badgePainting, kScale, QRectF(badge.rect()), 6, "badge");

    BoolBinding copied;
    CopyableCommandBlock block("claude mcp list", &copied);
    block.resize(240, block.sizeHint().height());
    const QImage blockPainting = ownPainting(&block, kScale);
    expectContinuousCorners(blockPainting, kScale, QRectF(block.rect()), 10, "command block");

    auto store = test::storeWithServer(false);
    ClaudeCodeSetupView view(*store, {});
    view.resize(600, 500);
    view.setShowAdvanced(true);
    view.show();
    QWidget* segment = view.segment(AISetupTool::claude);
    ASSERT_TRUE(segment->isVisible());
    const QImage painted = ownPainting(segment, kScale);
    // The shapes above fill their widgets' whole rectangles. The segment's is measured from what
    // it painted, so nothing is assumed about where the fill lies within the segment.
    expectContinuousCorners(painted, kScale, coveredBounds(painted, kScale), 6, "selected segment");
}

TEST(SetupBlocks, CopyWritesTheWholeCommandAndClearsTwoSecondsAfterTheFirstClick) {
    test::setUpLook();
    BoolBinding copied;
    // Four lines, one more than the label's height allows, so the checks below show that copying
    // does not depend on what is visible.
    const QString command = "first line that is rather long and goes on\nsecond\nthird\nfourth";
    CopyableCommandBlock block(command, &copied);
    block.resize(240, 100);
    block.show();
    const QFontMetrics metrics(block.commandLabel()->font());
    EXPECT_EQ(block.commandLabel()->height(), metrics.lineSpacing() * 3);
    EXPECT_EQ(block.commandLabel()->fullText(), command);
    EXPECT_EQ(block.copyButton()->accessibleName(), "Copy");

    // Started just before the first click, because the reset is timed from that one.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
    EXPECT_TRUE(copied.value());
    EXPECT_EQ(block.copyButton()->accessibleName(), "Copied");
    test::spin(1000);
    // Empties the clipboard so that the second click has to write the command again, even though
    // the flag is already on.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
    EXPECT_TRUE(copied.value());

    // The first click's reset ends it; the second's finds it already off.
    ASSERT_TRUE(test::waitUntil([&] { return !copied.value(); }, 4000));
    // Leaves 100 ms below the two seconds for an early timer. The upper limit rules out a
    // countdown begun again by the second click, which came after about one second and would end
    // near three.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 2900);
    // Runs on past the three second mark, where the second click's own reset falls due, to see
    // that it does not turn the flag on again.
    test::spin(1300);
    EXPECT_FALSE(copied.value());
    EXPECT_EQ(block.copyButton()->accessibleName(), "Copy");

    // A one-line command is one line, cut at its end.
    const QString line = "claude mcp add --transport http vantle-local http://localhost:19840/mcp --header x";
    block.setCommand(line);
    // Gives the layout a turn to follow the new text before the height is read.
    test::spin(20);
    EXPECT_EQ(block.commandLabel()->height(), metrics.lineSpacing());
    // Only the shown text ends in the ellipsis; the clipboard below must receive the uncut line.
    EXPECT_TRUE(block.commandLabel()->text().endsWith(QChar(0x2026)));
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
}

// The copy symbol gives way to the check as the flag's animation runs: whole
// when it starts, the green check at its full size when it has settled.
TEST(SetupBlocks, TheCopyIconReplacesItsSymbolAsTheFlagAnimates) {
    test::setUpLook();
    // A reduced motion choice left in the defaults could do away with the animation that this test
    // watches.
    Defaults::standard().remove(ReduceMotion::kDefaultsKey);
    BoolBinding copied;
    CopyableCommandBlock block("claude mcp list", &copied);
    block.resize(240, 40);
    block.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&block));
    CopyIconButton* icon = block.copyButton();
    const QImage copySymbol = ownPainting(icon);

    copied.setValue(true);
    // Painted straight after the flag is set, with no turn of the event loop between, so the
    // animation has not moved yet.
    EXPECT_EQ(ownPainting(icon), copySymbol) << "the replacement starts from the copy symbol";
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(icon->copiedProgress() - 1) < 0.01; }, 3000));
    // Progress can come within 0.01 of its end before the animation is over. The extra time lets
    // the icon come to rest, since this picture is compared exactly again further down.
    test::spin(600);
    const QImage check = ownPainting(icon);
    EXPECT_NE(check, copySymbol);
    int green = 0;
    // Counts nearly opaque pixels close to the success colour. The alpha limit leaves out the soft
    // edges, whose colour is less certain.
    for (int y = 0; y < check.height(); ++y)
        for (int x = 0; x < check.width(); ++x)
            green += qAlpha(check.pixel(x, y)) > 200 &&
                     test::near(QColor::fromRgba(check.pixel(x, y)), Theme::success().resolved(), 40);
    EXPECT_GT(green, 3) << "the settled check is green";

    copied.setValue(false);
    // The way back follows the same rule: at the moment the flag goes off, the icon still looks as
    // it did when settled.
    EXPECT_EQ(ownPainting(icon), check) << "and goes back from the check";
}

TEST(SetupBlocks, StatusHeaderColoursByToneAndSpinsOnlyWhileChecking) {
    test::setUpLook();
    SetupStatusHeader header("Granola access", "Not connected", SetupStatusTone::neutral);
    // The header has to be on screen, since isVisible() is false for any child of a hidden window
    // and the spinner check would then fail for checking.
    header.show();
    struct Case {
        SetupStatusTone tone;
        ThemeColor color;
        bool spinner;
    };
    // Warning and checking share a colour, so only the spinner tells them apart.
    for (const Case& c : {Case{SetupStatusTone::neutral, Theme::textSecondary(), false},
                          Case{SetupStatusTone::warning, Theme::warningText(), false},
                          Case{SetupStatusTone::success, Theme::successText(), false},
                          Case{SetupStatusTone::checking, Theme::warningText(), true}}) {
        header.setStatus("status", c.tone);
        EXPECT_EQ(setupToneColor(c.tone), c.color);
        // The label's palette has to hold the theme colour as it resolves in the current
        // appearance.
        EXPECT_EQ(header.statusLabel()->palette().color(QPalette::WindowText), c.color.resolved());
        EXPECT_EQ(header.spinner()->isVisible(), c.spinner);
    }
}

TEST(SetupBlocks, StepNumbersArePlainDecimals) {
    // Takes in a number of two digits, so the badge is not only tried with single ones.
    for (int n : {1, 4, 12}) {
        SetupStepRow row(n, "Paste the URL and click Add");
        EXPECT_EQ(row.numberBadge()->accessibleName(), QString::number(n));
        EXPECT_EQ(row.textLabel()->fullText(), "Paste the URL and click Add");
    }
}

// ---- AI tools ----

class ClaudeCodeSetup : public ::testing::Test {
protected:
    // Makes the search for tools depend on the test alone: an empty tool folder, a short PATH, no
    // stored npm folder, and a registration that reports success without doing anything.
    void SetUp() override {
        test::setUpLook();
        bin = QDir::homePath() + "/.local/bin";
        // This folder lies under the current home and is deleted with all it holds before each
        // test, so these tests must run with a home of their own.
        QDir(bin).removeRecursively();
        savedPath = qgetenv("PATH");
        // Leaves only the system folders, so that tools installed elsewhere on the developer's
        // machine do not change the badges.
        qputenv("PATH", "/usr/bin:/bin");
        Defaults::standard().remove(HarnessDetector::npmGlobalBinDirKey);
        // No registration reaches a real tool.
        LocalServerRegistrar::setRegister([](quint16, QString) -> QCoro::Task<bool> { co_return true; });
    }
    // Undoes what SetUp changed for the whole process. A registration may still be running when a
    // test ends, so it is waited for before the replaced function is taken away and the old PATH
    // comes back.
    void TearDown() override {
        test::waitUntil([] { return !LocalServerRegistrar::isRunning(); });
        LocalServerRegistrar::setRegister({});
        qputenv("PATH", savedPath);
    }
    void tool(const QString& name) { test::writeTool(bin + "/" + name); }

    QString bin;
    QByteArray savedPath;
};

// Claude gets both its command and its adapter and is ready. Codex gets only its command, so its
// row offers the set-up. The test then follows that row through its details until the adapter is
// there.
TEST_F(ClaudeCodeSetup, RowsShowEachToolsStatusAndSetUpOpensItsDetails) {
    tool("claude");
    tool("claude-code-acp");
    tool("codex");
    auto store = test::storeWithServer();
    SetupPage page;
    // As the profile shows it: inside a scroll area.
    auto* scroll = page.hold(new QScrollArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* view = new ClaudeCodeSetupView(*store, {});
    scroll->setWidget(view);
    page.show();
    EXPECT_EQ(view->state().selectedTool(), AISetupTool::claude);
    EXPECT_FALSE(shownInWindow(view->manualCard()));
    EXPECT_FALSE(view->modal());

    EXPECT_EQ(view->badgeWord("claude"), "READY");
    EXPECT_FALSE(shownInWindow(view->setUpButton("claude")));
    EXPECT_EQ(view->statusLine("claude"), "Signed in and connected. Run cards from the board with the play button.");
    EXPECT_EQ(view->badgeWord("codex"), "INSTALL");
    EXPECT_EQ(view->statusLine("codex"), "CLI detected; ACP adapter missing \u2014 one click to install.");
    ASSERT_TRUE(shownInWindow(view->setUpButton("codex")));
    shoot(&page, "ai-tools-setup", "folded");

    QTest::mouseClick(view->setUpButton("codex"), Qt::LeftButton);
    ASSERT_TRUE(view->modal());
    ASSERT_TRUE(view->modal()->card());
    // The card lies over the scroll area's viewport, not over the scrolled
    // screen, and among the viewport's children a screen reader sees.
    EXPECT_EQ(view->modal()->overlay()->parentWidget(), scroll->viewport());
    auto* details = view->modal()->card()->findChild<HarnessSetupGlowContent*>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->details()->status().kind, HarnessStatus::Kind::adapterMissing);
    // The blurred backdrop is taken when the card opens: one opening per appearance.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The first round closes the card opened by the click, the second the one opened for the
        // light picture. Both closings count as refreshes, and the loop ends with a card open in
        // the dark appearance.
        view->modal()->dismiss();
        Appearance::shared().setScheme(scheme);
        test::spin(100);
        view->openDetails(HarnessDefinition::codex());
        // Pictured once the blur and the card have come all the way in.
        ASSERT_TRUE(test::waitUntil([&] {
            const BlurredOverlay* overlay = view->modal()->overlay();
            return overlay->isSettled() && overlay->cardProgress() > 0.99;
        }));
        const QString path = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") +
                             "/build/screenshots/ai-tools-setup-details-open-" +
                             (scheme == ColorScheme::dark ? "dark" : "light") + ".png";
        EXPECT_TRUE(page.grab().save(path));
    }
    ASSERT_TRUE(view->modal()->card());

    // The adapter arrives while the details are open; closing them is enough.
    tool("codex-acp");
    // The new file alone changes nothing: the badge keeps its old word until the details are
    // closed.
    EXPECT_EQ(view->badgeWord("codex"), "INSTALL");
    view->modal()->dismiss();
    // Read straight after the dismissal without waiting, so the new detection has to be finished
    // by the time dismiss() returns.
    EXPECT_EQ(view->badgeWord("codex"), "READY");
    EXPECT_FALSE(shownInWindow(view->setUpButton("codex")));
    // Two dismissals in the loop and the last one make three.
    EXPECT_EQ(view->state().detectionRefresh(), 3);
    EXPECT_FALSE(view->state().setupHarness());
}

// Follows the manual section from opening to copying. Both tools' commands belong to the running
// server, but Claude's carries the token itself while Codex's reads it from the token file when
// the shell runs it.
TEST_F(ClaudeCodeSetup, ManualLinesCarryTheRunningServersTokenAndSwitchingResetsTheCopy) {
    auto store = test::storeWithServer(true, "server-token-1");
    // Asked of the running server, so the commands below are checked against the port it really
    // uses.
    const quint16 port = store->mcpServer()->actualPort();
    // The token file went missing while the program ran.
    QFile::remove(MCPAuthToken::tokenFileURL());
    SetupPage page;
    auto* view = page.hold(new ClaudeCodeSetupView(*store, {}));
    page.show();
    QTest::mouseClick(view->disclosureButton(), Qt::LeftButton);
    ASSERT_TRUE(shownInWindow(view->manualCard()));
    ASSERT_TRUE(shownInWindow(view->commandBlock()));
    EXPECT_FALSE(shownInWindow(view->serverMessage()));
    EXPECT_EQ(view->commandBlock()->command(), setupCommands::claudeSetupCommand("server-token-1", port));

    // The file is written again with the token the server accepts, owner-only.
    ASSERT_TRUE(test::waitUntil([] { return QFile::exists(MCPAuthToken::tokenFileURL()); }));
    EXPECT_EQ(test::fileLines(MCPAuthToken::tokenFileURL()), QStringList{"server-token-1"});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(MCPAuthToken::tokenFileURL()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QTest::mouseClick(view->commandBlock()->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(view->copiedText()->value());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->commandBlock()->command());
    QTest::mouseClick(view->segment(AISetupTool::codex), Qt::LeftButton);
    EXPECT_EQ(view->state().selectedTool(), AISetupTool::codex);
    // Switching tools clears the flag at once, without waiting for the two second reset, so the
    // new command does not appear as already copied.
    EXPECT_FALSE(view->copiedText()->value());

    const QString codex = view->commandBlock()->command();
    const QStringList lines = codex.split('\n');
    // An assertion, because the checks below index all three lines.
    ASSERT_EQ(lines.size(), 3);
    const QString tokenPath = setupCommands::shellPath(MCPAuthToken::tokenFileURL(), QDir::homePath());
    // The shell puts the file's contents in place of $(cat ...), so the command needs only the
    // path. That is why the token must not appear in it, as checked further down.
    EXPECT_TRUE(lines[0].contains("\"$(cat \"" + tokenPath + "\")\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(setupCommands::shellStartupFile(loginShell())));
    EXPECT_EQ(lines[2], "codex mcp add vantle-local --url http://localhost:" + QString::number(port) +
                            "/mcp --bearer-token-env-var VANTLE_MCP_TOKEN");
    EXPECT_FALSE(codex.contains("server-token-1"));
    const int lineSpacing = QFontMetrics(view->commandBlock()->commandLabel()->font()).lineSpacing();
    // The block grows to its new command only after the event loop has run, so the height is
    // waited for before the label is measured.
    EXPECT_TRUE(test::waitUntil([&] { return view->commandBlock()->height() >= 3 * lineSpacing + 16; }, 3000))
        << view->commandBlock()->height();
    EXPECT_EQ(view->commandBlock()->commandLabel()->height(), 3 * lineSpacing);
    // Each line on a row of its own, none wrapped into the next, and each cut
    // at its end where it is wider than the block; nothing scrolls.
    ThemedLabel* label = view->commandBlock()->commandLabel();
    EXPECT_FALSE(label->wordWrap());
    EXPECT_FALSE(view->commandBlock()->findChild<QAbstractScrollArea*>());
    const QFontMetrics labelMetrics(label->font());
    const QStringList shown = label->text().split('\n');
    ASSERT_EQ(shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(labelMetrics.horizontalAdvance(shown[i]), label->width());
        // Whether a line fits depends on the font in use, so each is measured and then held to the
        // matching rule: shown whole, or cut with an ellipsis.
        const bool fits = labelMetrics.horizontalAdvance(lines[i]) <= label->width();
        if (fits) {
            EXPECT_EQ(shown[i], lines[i]);
        } else {
            ASSERT_TRUE(shown[i].endsWith(QChar(0x2026))) << shown[i].toStdString();
            // Without its ellipsis, what is shown must be the beginning of the real line.
            EXPECT_TRUE(lines[i].startsWith(shown[i].chopped(1)));
            EXPECT_GT(shown[i].size(), 10) << "cut at its end, not emptied";
        }
    }
    // Makes sure that the loop above has met at least one line that had to be cut; the second
    // line, below, is the one shown whole.
    EXPECT_FALSE(labelMetrics.horizontalAdvance(lines[0]) <= label->width())
        << "the first line is wider than the page";
    EXPECT_EQ(shown[1], lines[1]);
    // The whole command stays in reach: the tooltip and a screen reader.
    EXPECT_EQ(label->accessibleName(), codex);
    // This text is from the third line, so the tooltip reaches past the first.
    EXPECT_TRUE(label->toolTip().contains("codex mcp add vantle-local"));
    // Beside the short second line the block's own dark fill shows, in
    // either appearance.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setScheme(scheme);
        test::spin(50);
        const QPoint blank =
            label->mapTo(view->commandBlock(), QPoint(label->width() - 8, lineSpacing * 3 / 2));
        EXPECT_COLOR_NEAR(view->commandBlock()->grab().toImage().pixelColor(blank), Theme::inverseSurface().resolved())
            << (scheme == ColorScheme::dark ? "dark" : "light");
    }
    shoot(&page, "ai-tools-setup", "manual-codex");

    // A token file that holds a token is left as it is.
    test::writeFileAt(MCPAuthToken::tokenFileURL(), "kept", 0600);
    QTest::mouseClick(view->segment(AISetupTool::claude), Qt::LeftButton);
    // Nothing signals that a file was left alone, so the test allows a fixed time in which a wrong
    // rewrite would show.
    test::spin(300);
    EXPECT_EQ(test::fileLines(MCPAuthToken::tokenFileURL()), QStringList{"kept"});
    // The command keeps the running server's token, not the word now in the file, because the
    // server accepts its own.
    EXPECT_EQ(view->commandBlock()->command(), setupCommands::claudeSetupCommand("server-token-1", port));
    shoot(&page, "ai-tools-setup", "manual-claude");

    // Copied: the block's copy symbol gives way to the check, which goes
    // back after 2 s. The pictures are taken once that has happened, of the
    // copied state set again and held: no timer left to end it between the
    // two appearances' pictures.
    QTest::mouseClick(view->commandBlock()->copyButton(), Qt::LeftButton);
    // Waits up to three seconds for the symbol's animation to come within 0.01 of the given end, 1
    // for the check and 0 for the copy symbol.
    const auto copiedProgressIs = [&](qreal progress) {
        return test::waitUntil(
            [&] { return std::abs(view->commandBlock()->copyButton()->copiedProgress() - progress) < 0.01; }, 3000);
    };
    ASSERT_TRUE(copiedProgressIs(1));
    // Waits out the timer started by the click, so that it cannot clear the flag set by hand
    // afterwards.
    ASSERT_TRUE(copiedProgressIs(0)) << "the check never went back";
    const auto checkShown = [&] {
        // Sets the flag directly rather than by a click, since a click would start another two
        // second reset.
        view->copiedText()->setValue(true);
        return copiedProgressIs(1);
    };
    ASSERT_TRUE(checkShown());
    test::saveScreenshots(&page, "ai-tools-setup", "manual-copied", [&] {
        test::spin(80);
        EXPECT_TRUE(checkShown());
    });
}

// Choosing a tool fades its segment in over 0.15 s, from how it looked
// unselected, rather than switching at once.
TEST_F(ClaudeCodeSetup, ASegmentFadesInWhenChosen) {
    // Without this a stored reduced motion choice could make the segment switch at once.
    Defaults::standard().remove(ReduceMotion::kDefaultsKey);
    auto store = test::storeWithServer(false);
    SetupPage page;
    auto* view = page.hold(new ClaudeCodeSetupView(*store, {}));
    view->setShowAdvanced(true);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    test::spin(50);
    QWidget* codex = view->segment(AISetupTool::codex);
    // Claude is chosen at the start, so the Codex segment is pictured here in its unselected look.
    const QImage unselected = ownPainting(codex);

    view->selectTool(AISetupTool::codex);
    // No event has been handled since the choice, so the fade must still be at its first frame.
    EXPECT_EQ(ownPainting(codex), unselected) << "the fade starts from the unselected look";
    // Well past the 0.15 s of the fade, so the picture shows its end.
    test::spin(400);
    const QImage selected = ownPainting(codex);
    EXPECT_NE(selected, unselected);
    // A point 8 pixels in from the left at mid-height lies beyond the rounded corners, so it shows
    // the plain fill.
    EXPECT_COLOR_NEAR(QColor::fromRgba(selected.pixel(8, selected.height() / 2)),
                      Theme::surface().resolved());
}

TEST_F(ClaudeCodeSetup, WithoutARunningServerBothToolsSaySo) {
    auto store = test::storeWithServer(false);
    SetupPage page;
    auto* view = page.hold(new ClaudeCodeSetupView(*store, {}));
    page.show();
    view->setShowAdvanced(true);
    // Runs through each tool so that the message is seen to replace the command for both. The
    // first pass chooses Claude, which is already chosen, and must show it as well.
    for (AISetupTool tool : aiSetupTool::allCases()) {
        view->selectTool(tool);
        EXPECT_FALSE(shownInWindow(view->commandBlock()));
        ASSERT_TRUE(shownInWindow(view->serverMessage()));
        EXPECT_EQ(view->serverMessage()->fullText(), "Server not running \u2014 restart vantle.");
        // The choice stays usable without a server; only the command is withheld.
        EXPECT_TRUE(view->segment(tool)->isEnabled());
    }
    shoot(&page, "ai-tools-setup", "server-not-running");
}

// A server whose port is taken says why at the top of the screen, with
// "Retry"; once the port is free, Retry starts it, the line goes and the
// manual command shows.
TEST_F(ClaudeCodeSetup, AServerThatCouldNotStartSaysWhyAndRetries) {
    // Occupies a port for real. Port 0 lets the system pick a free one, so the test depends on no
    // fixed number.
    auto taken = std::make_unique<QTcpServer>();
    ASSERT_TRUE(taken->listen(QHostAddress::Any, 0));
    const quint16 port = taken->serverPort();
    BoardStoreServices services;
    // The store is told that there is no Claude program and no Granola token, so this test does
    // not depend on what the machine has.
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    // The server is built for exactly the occupied port and with a known token. The port is
    // captured by value, as the function is kept in the services.
    services.makeMCPServer = [port](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port, "token-1");
    };
    BoardStore store(true, services);
    // The start fails here, before the view exists, so the view has to pick up a problem that is
    // already there when it is built.
    store.startMCPServer();
    SetupPage page;
    auto* view = page.hold(new ClaudeCodeSetupView(store, {}));
    page.show();
    view->setShowAdvanced(true);
    ServerProblemLine* line = view->serverProblemLine();
    ASSERT_TRUE(shownInWindow(line));
    EXPECT_EQ(line->messageLabel()->fullText(),
              QStringLiteral("The board's local server could not start: port %1 is in use").arg(port));
    // The manual section shows its own message as well, since there is no running server to make a
    // command for.
    EXPECT_TRUE(shownInWindow(view->serverMessage()));
    shoot(&page, "ai-tools-setup", "server-port-taken");

    // Destroying the listener closes its socket and frees the port. This has to come before the
    // click, or Retry would meet the same conflict.
    taken.reset();
    QTest::mouseClick(line->retryButton(), Qt::LeftButton);
    // Checked right after the click: the server has to be there without a wait, and the checks
    // below read the screen at the same moment.
    ASSERT_NE(store.mcpServer(), nullptr);
    EXPECT_FALSE(shownInWindow(line));
    EXPECT_TRUE(shownInWindow(view->commandBlock()));
    // The same port and token as in the factory above, so Retry has not moved the server to
    // another port.
    EXPECT_EQ(view->commandBlock()->command(), setupCommands::claudeSetupCommand("token-1", port));
}

} // namespace
