/*
 * Runs the spray, shine, bounce and scale-fade effects and the spin motion through chosen moments
 * and checks what they report or paint. The fixture makes Clock read its own time, which a test
 * moves forward between two reads, so an effect's age is exact however long the test takes. Curve
 * functions are checked as plain numbers; painted results are checked on grabs of a host window.
 * SpinMotion gets the elapsed seconds as an argument, so its test needs no fixture.
 */
#include "ComponentTestSupport.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TestUtil.h"
#include "ui/effects/BounceEffect.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/effects/ScaleFadeEffect.h"
#include "ui/effects/ShineEffect.h"
#include "ui/effects/SpinMotion.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

class ViewEffects : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        Clock::setSourceForTesting([this] { return now; });
    }
    void TearDown() override {
        // The installed source captures this fixture, so it has to go before the fixture is
        // destroyed.
        Clock::setSourceForTesting({});
        // The setting lives in the shared defaults and outlasts the fixture; left on, it would
        // keep later tests from firing bursts or bouncing.
        Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false);
    }
    void setReduceMotion(bool on) { Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), on); }

    // Seconds. Tests only add to it, so the clock never runs backwards.
    double now = 500.0;
};

// A solid square to draw effects on.
class Square : public QWidget {
public:
    explicit Square(QColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

TEST_F(ViewEffects, SprayBurstsFollowTheSpringAndOverlap) {
    EXPECT_EQ(ParticleSpray::progressAt(0), 0);
    EXPECT_GT(ParticleSpray::progressAt(0.3), ParticleSpray::progressAt(0.1));
    // The curve need only come within a thousandth of its end value by the end of the lifetime;
    // the 1e-6 allows for rounding.
    EXPECT_GE(ParticleSpray::progressAt(ParticleSpray::lifetime()), 0.999 - 1e-6);
    EXPECT_LT(ParticleSpray::progressAt(ParticleSpray::lifetime() * 0.5), 0.99);
    EXPECT_NEAR(ParticleSpray::lifetime(), 1.686, 0.01);

    test::Backdrop host;
    host.resize(160, 160);
    ParticleSpray spray(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage before = host.grab().toImage();
    spray.fire(QPointF(0.5, 0.4), {QColor(0xa8, 0xd8, 0x30)});
    // The bursts start at 500.0 and 500.5, so at 500.6 they are 0.6 and 0.1 seconds old and both
    // count.
    now += 0.5;
    spray.fire(QPointF(0.5, 0.4), {QColor(0xa8, 0xd8, 0x30)});
    now += 0.1;
    EXPECT_EQ(spray.activeBursts(), 2);
    EXPECT_NE(host.grab().toImage(), before); // particles are drawn
    // With a lifetime near 1.686 this leads to about 501.786: the first burst is 1.786 old and
    // over, the second 1.286 and still running.
    now += ParticleSpray::lifetime() - 0.5;
    EXPECT_EQ(spray.activeBursts(), 1);
    now += 1.0;
    EXPECT_EQ(spray.activeBursts(), 0);
    // Hiding needs the event loop, so this waits in real time while the test clock stands still.
    ASSERT_TRUE(test::waitUntil([&] { return !spray.isVisible(); }, 1000));

    setReduceMotion(true);
    spray.fire(QPointF(0.5, 0.5), {Qt::white});
    EXPECT_EQ(spray.activeBursts(), 0);
}

TEST_F(ViewEffects, ShineSweepsOnceEveryTwoSecondsAndLightsTheWidget) {
    EXPECT_EQ(ShineEffect::sweepPosition(0.0), 0.0);
    EXPECT_NEAR(*ShineEffect::sweepPosition(0.5), 0.5, 1e-9);
    // Each two-second period has a stretch without a band, reported as no value; 2.5 gives the
    // same position as 0.5, one period earlier.
    EXPECT_FALSE(ShineEffect::sweepPosition(1.5).has_value());
    EXPECT_NEAR(*ShineEffect::sweepPosition(2.5), 0.5, 1e-9);

    test::Backdrop window;
    window.resize(200, 80);
    auto* tile = new Square(QColor(40, 40, 40), &window);
    tile->setGeometry(0, 0, 200, 80);
    auto* shine = new ShineEffect(tile);
    // The tile takes ownership of the effect and is itself a child of the window, so neither is
    // deleted here.
    tile->setGraphicsEffect(shine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shine->setActive(true);
    now += 0.5; // the band is in the middle
    const QImage lit = window.grab().toImage();
    // The tile is plain grey 40, so the middle must gain more than 20 levels while x = 5, away
    // from the band, keeps its exact colour.
    EXPECT_GT(qGray(lit.pixel(100, 20)), 40 + 20);
    EXPECT_EQ(QColor(lit.pixel(5, 20)), QColor(40, 40, 40));
    shine->setActive(false);
    EXPECT_EQ(QColor(window.grab().toImage().pixel(100, 20)), QColor(40, 40, 40));
}

TEST_F(ViewEffects, BounceLiftsByItsHeightAndLandsAgain) {
    EXPECT_NEAR(BounceEffect::liftAt(BounceEffect::kSeconds / 2, 14), 14, 1e-9);
    EXPECT_EQ(BounceEffect::liftAt(0, 14), 0);
    EXPECT_EQ(BounceEffect::liftAt(BounceEffect::kSeconds, 14), 0);
    BounceEffect bounce;
    bounce.jump(14);
    now += BounceEffect::kSeconds / 2;
    EXPECT_NEAR(bounce.lift(), 14, 1e-6);
    // One and a half jump lengths have passed since jump(), so the lift must stay at 0 after
    // landing, not go negative or start again.
    now += BounceEffect::kSeconds;
    EXPECT_EQ(bounce.lift(), 0);
    setReduceMotion(true);
    bounce.jump(14);
    now += BounceEffect::kSeconds / 2;
    EXPECT_EQ(bounce.lift(), 0);
}

// The shared effect with its sideways move in reach.
class SlidingFade : public ScaleFadeEffect {
public:
    using ScaleFadeEffect::setXOffset;
};

TEST_F(ViewEffects, ScaleFadeDrawsTheWidgetAndItsChildrenAsOnePicture) {
    const QColor red(200, 40, 40), green(40, 160, 60);
    test::Backdrop window;
    window.resize(160, 80);
    // A 40 x 40 square at (40, 20) with a 10 x 10 child in its top-left corner.
    auto* square = new Square(red, &window);
    square->setGeometry(40, 20, 40, 40);
    auto* child = new Square(green, square);
    child->setGeometry(0, 0, 10, 10);
    auto* effect = new SlidingFade;
    square->setGraphicsEffect(effect);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The colour expected wherever the effect leaves the window uncovered.
    const QColor page = Theme::appBackground().resolved();

    struct Probe {
        QPoint at;
        QColor expected;
    };
    struct Case {
        const char* name;
        qreal opacity, scale, xOffset;
        QList<Probe> probes;
    };
    // In the half faded case the child's pixel must be green over the page with no red in it: the
    // child covers the square first, and the opacity then applies to the finished picture. Fading
    // each widget by itself would let the red through.
    const QList<Case> cases{
        {"untouched", 1, 1, 0, {{{45, 25}, green}, {{70, 50}, red}, {{85, 40}, page}}},
        // About the centre (60, 40): the square covers 50..70, the child 50..55.
        {"half size", 1, 0.5, 0, {{{42, 22}, page}, {{52, 32}, green}, {{65, 45}, red}, {{72, 52}, page}}},
        {"half faded", 0.5, 1, 0,
         {{{70, 50}, test::faded(red, 0.5, page)}, {{45, 25}, test::faded(green, 0.5, page)}}},
        // Moved 30 to the right, past the square's own edge.
        {"moved", 1, 1, 30, {{{45, 25}, page}, {{75, 25}, green}, {{100, 50}, red}}},
        {"invisible", 0, 1, 0, {{{45, 25}, page}, {{70, 50}, page}}},
    };
    for (const Case& c : cases) {
        // One effect serves all the cases, so each case sets all three values and nothing carries
        // over from the one before.
        effect->setOpacity(c.opacity);
        effect->setScale(c.scale);
        effect->setXOffset(c.xOffset);
        const QImage image = window.grab().toImage();
        for (const Probe& probe : c.probes)
            EXPECT_COLOR_WITHIN(image.pixelColor(probe.at), probe.expected, 4)
                << c.name << " at " << probe.at.x() << "," << probe.at.y();
    }
}

TEST(SpinMotionRules, KicksAddTurnsUpToACapAndItRestsOnAWholeTurn) {
    SpinMotion spin;
    spin.kick();
    EXPECT_EQ(spin.speed(), 360);
    spin.kick();
    EXPECT_EQ(spin.speed(), 720);
    spin.kick();
    EXPECT_EQ(spin.speed(), 720); // never faster
    // Free above 240°/s: only friction slows it.
    spin.advance(0.5);
    EXPECT_NEAR(spin.speed(), 720 - SpinMotion::kFriction * 0.5, 1.0);
    spin.advance(10);
    EXPECT_TRUE(spin.isResting());
    // An angle a hair short of a whole turn would leave a remainder near 360 and fail, so the spin
    // must land on the turn or just past it.
    EXPECT_NEAR(std::fmod(spin.angle(), 360.0), 0.0, 1e-9);
    // Rules out an angle of 0, which would also pass the remainder check.
    EXPECT_GE(spin.angle(), 360);

    // A kick on a slow spin starts over at one turn per second.
    SpinMotion slow;
    slow.kick();
    slow.advance(20);
    ASSERT_TRUE(slow.isResting());
    slow.kick();
    // After a rest the kick gives 360, not the 720 that a second kick gives a fast spin.
    EXPECT_EQ(slow.speed(), 360);
}

} // namespace
