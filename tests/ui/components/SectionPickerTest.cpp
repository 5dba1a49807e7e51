/*
 * Checks a row of section buttons in two layers: the timing of the pulse by itself, then the
 * widget that draws it, takes clicks and keys, and describes itself to screen readers. The timing
 * tests hand times straight to SectionPulse. The widget tests use a fixture that puts its own
 * number in place of the clock, so a test moves time by assigning to now and then asks a segment
 * for its look. The clock source and the motion setting outlive a single test, so the fixture
 * resets them afterwards.
 */
#include "ComponentTestSupport.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TestUtil.h"
#include "ui/components/SectionPickerView.h"
#include "ui/effects/ReduceMotion.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::over;
using vantle::test::pixelAt;

namespace {

// One beat lasts 0.7 s: 0.35 s out to scale 1.08 and opacity 0.85, then 0.35 s back. With a start
// at 10.0 the beats begin at 10, 11 and 12, so 11.35 and 12.35 are peaks, 10.9 lies in the pause
// after the first beat, and the last beat ends at 12.7. At 10.175, half way out, the look is half
// way too: 1.04 and 0.925. Before the start and after the end both values are 1.0.
TEST(SectionPulseTiming, ThreeBeatsOneSecondApartThenRest) {
    SectionPulse pulse;
    pulse.start(10.0);
    struct Case {
        double at;
        double scale;
        double opacity;
    } cases[] = {
        {9.9, 1.0, 1.0},      {10.0, 1.0, 1.0},   {10.175, 1.04, 0.925}, {10.35, 1.08, 0.85},
        {10.525, 1.04, 0.925}, {10.7, 1.0, 1.0},  {10.9, 1.0, 1.0},      {11.35, 1.08, 0.85},
        {12.35, 1.08, 0.85},  {12.7, 1.0, 1.0},   {13.5, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const SectionPulse::Look look = pulse.lookAt(c.at);
        EXPECT_NEAR(look.scale, c.scale, 1e-3) << "at " << c.at;
        EXPECT_NEAR(look.opacity, c.opacity, 1e-3) << "at " << c.at;
    }
    EXPECT_TRUE(pulse.isRunning(12.6));
    EXPECT_FALSE(pulse.isRunning(12.71));
}

// The first start's beats are over at 2.7. The second start's begin at 0.5, 1.5 and 2.5, so the
// pulse must keep running until 3.2: a start during a running pulse is not dropped.
TEST(SectionPulseTiming, ASecondStartAddsItsOwnBeats) {
    SectionPulse pulse;
    pulse.start(0.0);
    pulse.start(0.5);
    // The later start's third beat peaks at 2.85, after the first's have ended.
    EXPECT_NEAR(pulse.lookAt(2.85).scale, 1.08, 1e-3);
    EXPECT_TRUE(pulse.isRunning(3.1));
    EXPECT_NEAR(pulse.lookAt(3.2).scale, 1.0, 1e-3);
}

enum class Section { board, files, decisions };

// Sections travel as ints inside a QVariant, wrapped here just as in section(), so that lookups
// and comparisons match in both type and number. Each accessibility label differs from the visible
// label, which lets a later test tell which of the two a segment reports.
QList<SectionPickerItem> items() {
    return {
        {QVariant::fromValue(int(Section::board)), QStringLiteral("checkmark"), QStringLiteral("Board"),
         QStringLiteral("Show board")},
        {QVariant::fromValue(int(Section::files)), QStringLiteral("plus"), QStringLiteral("Files"),
         QStringLiteral("Show files")},
        {QVariant::fromValue(int(Section::decisions)), QString(), QStringLiteral("Decisions"),
         QStringLiteral("Show decisions")},
    };
}

QVariant section(Section s) { return QVariant::fromValue(int(s)); }

class SectionPicker : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::light);
        window.resize(420, 120);
        // The source reads now through this, so it must not outlive the fixture; TearDown removes
        // it before the members are destroyed.
        Clock::setSourceForTesting([this] { return now; });
    }
    void TearDown() override {
        Clock::setSourceForTesting({});
        // TearDown runs even when a test stops at a failed assertion, so reduced motion cannot
        // leak into the next test and silence its pulses.
        Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false);
    }
    // The window becomes the picker's parent and deletes it, so a test must not. The parent is set
    // before show(), because Qt keeps a child hidden when it is added to a window that is already
    // visible.
    SectionPickerView* place(SectionPickerView* picker) {
        picker->setParent(&window);
        picker->move(20, 20);
        picker->resize(picker->sizeHint());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return picker;
    }
    QImage snapshot() { return window.grab().toImage(); }

    double now = 100.0;
    Backdrop window;
};

// The signal reports each activation, not each change of selection, hence a count of 2 after the
// second click on the same segment.
TEST_F(SectionPicker, ChoosingWritesTheSectionAndMarksTheSegment) {
    auto* picker = place(new SectionPickerView(items(), section(Section::board)));
    QSignalSpy written(picker, &SectionPickerView::selectionWritten);
    SectionPickerSegment* board = picker->segment(section(Section::board));
    SectionPickerSegment* files = picker->segment(section(Section::files));
    EXPECT_TRUE(board->isActive());
    EXPECT_FALSE(files->isActive());

    QTest::mouseClick(files, Qt::LeftButton, {}, files->rect().center());
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0), section(Section::files));
    EXPECT_EQ(picker->selection(), section(Section::files));
    EXPECT_TRUE(files->isActive());
    EXPECT_FALSE(board->isActive());
    // The selected one again: the same value is written again.
    QTest::mouseClick(files, Qt::LeftButton, {}, files->rect().center());
    ASSERT_EQ(written.count(), 2);
    EXPECT_EQ(written.at(1).at(0), section(Section::files));
    // The keyboard activates too.
    board->setFocus();
    QTest::keyClick(board, Qt::Key_Space);
    ASSERT_EQ(written.count(), 3);
    EXPECT_EQ(written.at(2).at(0), section(Section::board));
}

TEST_F(SectionPicker, SelectedSegmentIsRaisedAndHoverWashesOnlyTheOthers) {
    auto* picker = place(new SectionPickerView(items(), section(Section::board)));
    SectionPickerSegment* board = picker->segment(section(Section::board));
    SectionPickerSegment* files = picker->segment(section(Section::files));
    ASSERT_TRUE(test::waitUntil([&] { return true; }, 10));
    QTest::mouseMove(window.windowHandle(), files->mapTo(&window, QPoint(3, 14)));
    // The wash fades in, so the picture waits until it is complete; an earlier pixel would be a
    // mix of two colours.
    ASSERT_TRUE(test::waitUntil([&] { return files->hoverWash() >= 1.0; }, 1000));
    const QImage image = snapshot();
    // Expected colours are built up in layers: ink at 3.5% over the app background gives the
    // container, a hovered segment adds the strong wash on top of that, and the selected segment
    // shows the surface colour.
    const QColor container = over(Theme::ink().withOpacity(0.035).resolved(), Theme::appBackground().resolved());
    EXPECT_COLOR_NEAR(pixelAt(image, &window, board, QPointF(3, 14)), Theme::surface().resolved());
    EXPECT_COLOR_NEAR(pixelAt(image, &window, files, QPointF(3, 14)), over(Theme::washStrong().resolved(), container));
    EXPECT_COLOR_NEAR(pixelAt(image, &window, picker->segment(section(Section::decisions)), QPointF(3, 14)), container);
    // Hovering the selected one changes nothing.
    QTest::mouseMove(window.windowHandle(), board->mapTo(&window, QPoint(3, 14)));
    ASSERT_TRUE(test::waitUntil([&] { return files->hoverWash() <= 0.0; }, 1000));
    // Leaves time for a wash to appear on the selected segment, so that an unchanged pixel is not
    // just one read too early.
    test::spin(200);
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, board, QPointF(3, 14)), Theme::surface().resolved());
}

// The target is set at 100.0, so beats begin at 100, 101 and 102. The target is cleared at 100.9,
// in the pause between the first two, and the peaks at 101.35 and 102.35 must still come.
TEST_F(SectionPicker, PulseTargetPulsesThreeTimesOnTheInjectedClock) {
    auto* picker = place(new SectionPickerView(items(), section(Section::board)));
    SectionPickerSegment* files = picker->segment(section(Section::files));
    picker->setPulseTarget(section(Section::files));
    EXPECT_TRUE(files->isPulsing());
    now = 100.35;
    EXPECT_NEAR(files->pulseLook().scale, 1.08, 1e-3);
    EXPECT_NEAR(files->pulseLook().opacity, 0.85, 1e-3);
    now = 100.7;
    EXPECT_NEAR(files->pulseLook().scale, 1.0, 1e-3);
    // Clearing the target lets the scheduled beats finish.
    now = 100.9;
    picker->setPulseTarget(std::nullopt);
    now = 101.35;
    EXPECT_NEAR(files->pulseLook().scale, 1.08, 1e-3);
    now = 102.35;
    EXPECT_NEAR(files->pulseLook().scale, 1.08, 1e-3);
    now = 102.8;
    EXPECT_NEAR(files->pulseLook().scale, 1.0, 1e-3);
    // Others never moved.
    EXPECT_NEAR(picker->segment(section(Section::board))->pulseLook().scale, 1.0, 1e-9);

    // The pulse is drawn: at its peak the segment's washless text is dimmed.
    picker->setPulseTarget(section(Section::files));
    now = 103.15; // 0.35 s after this start
    const QImage peak = snapshot();
    now = 104.0;
    const QImage rest = snapshot();
    // The snapshot covers the whole window, so the segment's rectangle is shifted by the picker's
    // position before it is cut out.
    EXPECT_NE(peak.copy(files->geometry().translated(picker->pos())), rest.copy(files->geometry().translated(picker->pos())));
}

TEST_F(SectionPicker, APulseNeedsAChangeAndMotion) {
    auto* picker = place(new SectionPickerView(items(), section(Section::board), section(Section::files)));
    SectionPickerSegment* files = picker->segment(section(Section::files));
    now = 100.35;
    EXPECT_NEAR(files->pulseLook().scale, 1.0, 1e-9); // shown already pulsing: no pulse
    // Both changes are made at 100.35, so the beat on files peaks 0.35 s later, at 100.7.
    picker->setPulseTarget(section(Section::decisions));
    picker->setPulseTarget(section(Section::files));
    now = 100.7;
    EXPECT_NEAR(files->pulseLook().scale, 1.08, 1e-3); // away and back: pulses

    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    SectionPickerSegment* decisions = picker->segment(section(Section::decisions));
    picker->setPulseTarget(section(Section::decisions));
    // This is 0.35 s after the change made under reduced motion, where a new beat would peak. A
    // beat begun on this segment at 100.35 ends at this same moment, so it cannot disturb the
    // expected 1.0.
    now = 101.05;
    EXPECT_NEAR(decisions->pulseLook().scale, 1.0, 1e-9);
}

TEST_F(SectionPicker, SegmentsReportTheirLabelsAndTheSelectedOne) {
    auto* picker = place(new SectionPickerView(items(), section(Section::files)));
    for (SectionPickerSegment* segment : picker->segments()) {
        EXPECT_EQ(segment->accessibleName(), segment->item().accessibilityLabel);
        EXPECT_EQ(segment->toolTip(), segment->item().accessibilityLabel);
        EXPECT_NE(segment->toolTip(), segment->item().label);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(segment);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(bool(accessible->state().checked), segment->item().section == section(Section::files));
        EXPECT_EQ(accessible->parent()->object(), picker);
    }
}

} // namespace
