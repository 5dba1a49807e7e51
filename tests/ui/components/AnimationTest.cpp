/*
 * Pins the timing and curves of spring, eased and instant animations, and the two switches that
 * replace motion with the instant one. The reduce-motion test drives shared state, a stored
 * default and the desktop's setting, and returns both to values that allow motion, so tests after
 * it start from the same place. The desktop setting's parser is tested apart from that state, as a
 * mapping from namespace, key and value to an optional bool.
 */
#include "platform/Defaults.h"
#include "ui/effects/Animation.h"
#include "ui/effects/DesktopAnimationSetting.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/effects/SpringCurve.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace vantle;

namespace {

TEST(SpringCurve, StartsAtZeroSettlesAtOneAndFollowsTheMotion) {
    // The explicit std::pair fixes the list's element type, which can't be deduced from bare
    // braces. Two dampings are below 1, one is exactly 1 and one is above.
    for (const auto& [response, damping] : {std::pair{0.22, 0.75}, {0.35, 0.6}, {0.3, 1.0}, {0.3, 1.4}}) {
        const SpringCurve spring(response, damping);
        const QEasingCurve curve = spring.easingCurve();
        EXPECT_NEAR(curve.valueForProgress(0), 0.0, 1e-6);
        EXPECT_NEAR(curve.valueForProgress(1), 1.0, 1e-6);
        const double duration = spring.settleDuration();
        // At its settle time the spring itself may still be up to 0.0011 off the target, while the
        // easing curve has to end within 1e-6 of 1, so the curve must close that gap.
        EXPECT_NEAR(std::abs(1.0 - spring.valueAt(duration)), 0.0, 0.0011);
        for (double p = 0.05; p < 1.0; p += 0.1)
            EXPECT_NEAR(curve.valueForProgress(p), spring.valueAt(p * duration), 0.01) << response << " " << p;
        // Only an underdamped spring passes its target.
        double peak = 0;
        for (double p = 0; p <= 1.0; p += 0.01)
            peak = std::max(peak, curve.valueForProgress(p));
        if (damping < 1.0)
            EXPECT_GT(peak, 1.0);
        else
            EXPECT_LE(peak, 1.0 + 1e-3);
    }
}

TEST(SpringCurve, PressSpringSettlesInAboutAThirdOfASecond) {
    const Animation press = Animation::spring(0.22, 0.75);
    EXPECT_GT(press.durationMs(), 250);
    EXPECT_LT(press.durationMs(), 400);
    EXPECT_EQ(Animation::spring(0.22, 0.75), press);
}

TEST(Animation, InstantIsLinearTenMilliseconds) {
    const Animation instant = Animation::instant();
    EXPECT_EQ(instant.durationMs(), 10);
    EXPECT_EQ(instant.curve().type(), QEasingCurve::Linear);
    // easeInOut takes seconds and durationMs gives milliseconds, so 0.15 becomes 150.
    EXPECT_EQ(Animation::easeInOut(0.15).durationMs(), 150);
    EXPECT_EQ(Animation::easeInOut(0.15).curve().type(), QEasingCurve::InOutQuad);
}

TEST(ReduceMotion, DefaultsFlagSwapsEveryAnimationForInstant) {
    ReduceMotion& reduce = ReduceMotion::shared();
    QSignalSpy spy(&reduce, &ReduceMotion::changed);
    const Animation spring = Animation::spring(0.22, 0.75);
    EXPECT_FALSE(reduce.isOn());
    EXPECT_EQ(spring.motionAdapted(), spring);

    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    EXPECT_TRUE(reduce.isOn());
    // The switch is consulted when motionAdapted is called, not when the animation is built:
    // `spring` was made while motion was allowed.
    EXPECT_EQ(spring.motionAdapted(), Animation::instant());
    EXPECT_EQ(Animation::easeInOut(0.15).motionAdapted(), Animation::instant());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false);
    EXPECT_FALSE(reduce.isOn());
    // The desktop switching animations off reduces motion too.
    reduce.setDesktopAnimationsEnabled(false);
    EXPECT_TRUE(reduce.isOn());
    reduce.setDesktopAnimationsEnabled(true);
    // One signal for each change of state: default on, default off, desktop off, desktop on.
    EXPECT_EQ(spy.count(), 4);
}

TEST(DesktopAnimationSetting, ReadsGnomeAndKdeSwitches) {
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
    EXPECT_EQ(DesktopAnimationSetting::interpret(gnome, QStringLiteral("enable-animations"), false), false);
    EXPECT_EQ(DesktopAnimationSetting::interpret(gnome, QStringLiteral("enable-animations"), true), true);
    // The portal's Read nests the value in variants.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false))));
    EXPECT_EQ(DesktopAnimationSetting::interpret(gnome, QStringLiteral("enable-animations"), nested), false);
    EXPECT_EQ(DesktopAnimationSetting::interpret(kde, QStringLiteral("AnimationDurationFactor"), 0.0), false);
    EXPECT_EQ(DesktopAnimationSetting::interpret(kde, QStringLiteral("AnimationDurationFactor"), 0.5), true);
    EXPECT_EQ(DesktopAnimationSetting::interpret(gnome, QStringLiteral("cursor-size"), 24), std::nullopt);
    // QVariant would convert a non-empty string such as "x" to true, so the parser has to look at
    // the value's type before converting it.
    EXPECT_EQ(DesktopAnimationSetting::interpret(gnome, QStringLiteral("enable-animations"), QStringLiteral("x")),
              std::nullopt);
}

} // namespace
