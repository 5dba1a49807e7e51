// How long the board's toast stays: long enough to be read, and while the
// pointer rests on it.
#include "store/ToastSlot.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

using Type = ToastMessage::ToastType;

// A short toast keeps its three seconds; every word more gives time to read
// it at a slow reader's pace, up to a bound.
TEST(ToastSlot, LongerTextStaysLongerUpToABound) {
    EXPECT_EQ(ToastSlot::readingTimeMs(QStringLiteral("Saved")), 3000);
    EXPECT_EQ(ToastSlot::readingTimeMs(QStringLiteral("Couldn't save card: disk full")), 3000);
    const QString kept = QStringLiteral(
        "This card was deleted elsewhere, so what you typed was kept in Launch plan (unsaved).md.");
    const int words = int(kept.split(u' ').size());
    EXPECT_GE(ToastSlot::readingTimeMs(kept), words * 60'000 / 200) << "faster than a reader reads";
    EXPECT_GT(ToastSlot::readingTimeMs(kept + QStringLiteral(" And one more sentence.")),
              ToastSlot::readingTimeMs(kept));
    EXPECT_EQ(ToastSlot::readingTimeMs(QString(4000, u'w').replace(u'w', QStringLiteral("w "))),
              ToastSlot::kLongestMs);
}

TEST(ToastSlot, AToastWithMoreWordsOutlastsAShortOnesTime) {
    ToastSlot slot;
    const QString kept = QStringLiteral(
        "This card was deleted elsewhere, so what you typed was kept in Launch plan (unsaved).md.");
    slot.show(ToastMessage(kept, Type::info));
    spin(ToastSlot::kShortestMs + 400);
    ASSERT_TRUE(slot.toast());
    EXPECT_EQ(slot.toast()->message, kept);
    EXPECT_TRUE(waitUntil([&] { return !slot.toast(); }, ToastSlot::readingTimeMs(kept) + 10'000));
}

// Held under the pointer, a toast stays past its time, and goes a moment
// after the pointer leaves it; one let go before its time keeps its time.
TEST(ToastSlot, AHeldToastStaysUntilLetGo) {
    ToastSlot slot;
    slot.show(ToastMessage(QStringLiteral("Saved"), Type::success));
    slot.setHeld(true);
    spin(ToastSlot::kShortestMs + 400);
    ASSERT_TRUE(slot.toast()) << "gone while held";
    slot.setHeld(false);
    EXPECT_TRUE(waitUntil([&] { return !slot.toast(); }, 10'000));

    slot.show(ToastMessage(QStringLiteral("Moved"), Type::info));
    slot.setHeld(true);
    slot.setHeld(false);
    EXPECT_TRUE(waitUntil([&] { return !slot.toast(); }, 10'000));
}

} // namespace
