/*
 * Tests the tag chip and the overflow chip, first through their static helpers for name, colour
 * and count text, then as live widgets. The widget tests share a fixture that puts a chip in a
 * real window, moves the pointer and reads back hover progress, child widgets and grabbed pixels.
 * Hover is animated, so the tests of the fade wait for the progress to reach an end before they
 * look at pixels. Appearance, locale and the reduce-motion setting belong to the whole process, so
 * a test that changes them puts them back.
 */
#include "ComponentTestSupport.h"

#include "platform/Defaults.h"
#include "platform/Text.h"
#include "support/TestUtil.h"
#include "ui/components/TagChip.h"
#include "ui/effects/ReduceMotion.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::over;
using vantle::test::pixelAt;

namespace {

Tag makeTag(const QString& name, const QString& color = QStringLiteral("#3b82f6")) {
    Tag tag;
    tag.id = QStringLiteral("t-") + name;
    tag.name = name;
    tag.color = color;
    return tag;
}

// The limit counts characters as a reader sees them and includes the ellipsis: 17 letters at limit
// 16 become 15 letters and the ellipsis, while 16 letters stay whole. Cutting by UTF-16 units
// would break the family emoji, which takes 8 of them.
TEST(TagChipName, CutsAtTheLimitCountingGraphemeClusters) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    // Two code points make one flag, so the flag with xyz is four characters; at limit 3 the flag
    // and x stay and the ellipsis takes the third place.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    struct Case {
        QString name;
        int limit;
        QString shown;
    } cases[] = {
        {QStringLiteral("abcdefghijklmnop"), 16, QStringLiteral("abcdefghijklmnop")},
        {QStringLiteral("abcdefghijklmnopq"), 16, QStringLiteral("abcdefghijklmno…")},
        {QStringLiteral("abcdefghijklmnopqrst"), 16, QStringLiteral("abcdefghijklmno…")},
        // Fifteen emoji of several code points each fit; the cut never splits one.
        {family.repeated(16), 16, family.repeated(16)},
        {family.repeated(17), 16, family.repeated(15) + QStringLiteral("…")},
        {flag + QStringLiteral("xyz"), 3, flag + QStringLiteral("x…")},
        {QStringLiteral("e\u0301tude"), 5, QStringLiteral("e\u0301tude")},
        {QStringLiteral("ab"), 1, QStringLiteral("…")},
        {QStringLiteral("ab"), 0, QStringLiteral("…")}, // the limit is at least 1
        {QString(), 16, QString()},
    };
    for (const Case& c : cases) {
        const QString shown = TagChip::displayName(c.name, c.limit);
        EXPECT_EQ(shown, c.shown) << c.name.toStdString() << " / " << c.limit;
        // A name that was cut must fill the limit exactly. With limit 0 the ellipsis alone still
        // counts as one character, hence the floor of 1.
        if (c.name != c.shown) {
            EXPECT_EQ(text::graphemeCount(shown), std::max(1, c.limit));
        }
    }
}

TEST(TagChipColour, UnreadableHexIsBlackAndTheTextColourFollowsTheAppearance) {
    EXPECT_EQ(TagChip::tagColor(QStringLiteral("not a colour")), QColor(Qt::black));
    EXPECT_EQ(TagChip::tagColor(QStringLiteral("#ef4444")), QColor(0xef, 0x44, 0x44));
    EXPECT_EQ(TagChip::textColor(QStringLiteral("zz"), ColorScheme::dark),
              Theme::contrastAdjustedColor(ColorScheme::dark, QColor(Qt::black)));
    // The same tag reads differently on the dark and the light background.
    EXPECT_NE(TagChip::textColor(QStringLiteral("#7f7f7f"), ColorScheme::dark),
              TagChip::textColor(QStringLiteral("#7f7f7f"), ColorScheme::light));
}

TEST(OverflowChipText, PlusAndTheNumberWithoutSeparators) {
    // German groups thousands with a dot, so text formatted by the default locale would read
    // +1.234 and fail the second check.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(OverflowChip::text(3), QStringLiteral("+3"));
    EXPECT_EQ(OverflowChip::text(1234), QStringLiteral("+1234"));
    QLocale::setDefault(QLocale::c());
}

// Each test gets a fresh window, and its chips become children of that window, which deletes them
// when the fixture goes. Tests therefore never delete a chip.
class TagChipView : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        window.resize(320, 120);
    }
    void TearDown() override { Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false); }

    // With no layout to size it, the chip takes its size from its own hint. It is parented before
    // the window is first shown, so showing the window shows the chip too. The exposure check is
    // an EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    TagChip* place(TagChip* chip) {
        chip->setParent(&window);
        chip->move(20, 20);
        chip->resize(chip->sizeHint());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return chip;
    }
    // Aims 4 pixels inside the right edge at half height, away from the slot at the left where dot
    // and remove button trade places. Sending the move to the window's handle lets Qt work out
    // enter and leave itself.
    void hover(QWidget* widget) { QTest::mouseMove(window.windowHandle(), widget->mapTo(&window, QPoint(widget->width() - 4, widget->height() / 2))); }
    void unhover() { QTest::mouseMove(window.windowHandle(), QPoint(310, 110)); }
    // A point in the chip's own coordinates. The slot is taken to begin 8 pixels from the left
    // edge, so a change of that inset must be made here too.
    QPoint slotCentre(TagChip* chip) const { return QPoint(8 + TagChip::kCompactSlot / 2, chip->height() / 2); }

    Backdrop window;
};

// Follows one full cycle: at rest, hovered, clicked, at rest again. childAt tells whether the
// button can be hit; a null result means that a click at the slot lands on the chip itself.
TEST_F(TagChipView, CompactRemoveButtonTakesThePlaceOfTheDotOnlyWhileHovered) {
    int removed = 0;
    auto* chip = place(new TagChip(makeTag(QStringLiteral("a-very-long-tag-name-here")), TagChip::Size::compact,
                                   [&] { ++removed; }));
    ASSERT_NE(chip->removeButton(), nullptr);
    // The label holds 15 characters and the ellipsis, 16 in all, while the accessible name below
    // keeps the whole name for screen readers.
    EXPECT_EQ(chip->nameLabel()->text(), QStringLiteral("a-very-long-tag…"));
    EXPECT_EQ(chip->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(chip->removeButton()->accessibleName(), QStringLiteral("Remove tag a-very-long-tag-name-here"));
    EXPECT_GE(chip->height(), TagChip::kCompactMinimumHeight);

    // Not hovered: the dot shows and its place takes no clicks.
    EXPECT_EQ(chip->childAt(slotCentre(chip)), nullptr);
    QImage image = window.grab().toImage();
    const QColor dotColour = TagChip::tagColor(chip->tag().color);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, chip, slotCentre(chip)), dotColour);

    hover(chip);
    ASSERT_TRUE(test::waitUntil([&] { return chip->hoverProgress() >= 1.0; }, 1000));
    EXPECT_EQ(chip->childAt(slotCentre(chip)), chip->removeButton());
    image = window.grab().toImage();
    // The hover wash is translucent, so the expected pixel is the wash blended over the window's
    // background, not the wash's own colour.
    const QColor fill = over(Theme::washStrong().resolved(), Theme::appBackground().resolved());
    // The dot has faded out; the hover fill shows at the chip's edge.
    EXPECT_FALSE(test::near(pixelAt(image, &window, chip, slotCentre(chip) + QPoint(2, 2)), dotColour, 40));
    EXPECT_COLOR_NEAR(pixelAt(image, &window, chip, QPoint(2, chip->height() / 2)), fill);

    QTest::mouseClick(chip->removeButton(), Qt::LeftButton, {}, chip->removeButton()->rect().center());
    EXPECT_EQ(removed, 1);
    // The chip stays as it is; removing is the caller's work.
    EXPECT_EQ(chip->tag().name, QStringLiteral("a-very-long-tag-name-here"));

    unhover();
    ASSERT_TRUE(test::waitUntil([&] { return chip->hoverProgress() <= 0.0; }, 1000));
    EXPECT_EQ(chip->childAt(slotCentre(chip)), nullptr);
}

// Reached by the keys, the remove button shows what it does: the × in
// place of the dot, as under the pointer, until the keys go on.
TEST_F(TagChipView, CompactRemoveButtonShowsWhileItHasTheKeys) {
    // Made before the chip joins the window, so it comes first in the tab order and one Tab from
    // it reaches the remove button. It also gives the focus somewhere to go when Tab leaves that
    // button.
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    before->move(20, 70);
    auto* chip = place(new TagChip(makeTag(QStringLiteral("alpha")), TagChip::Size::compact, [] {}));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    // Starting from zero shows that the later rise comes from the focus and not from a pointer
    // already over the chip.
    ASSERT_EQ(chip->hoverProgress(), 0.0);

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(chip->removeButton()->hasFocus());
    ASSERT_TRUE(test::waitUntil([&] { return chip->hoverProgress() >= 1.0; }, 1000));
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(test::near(pixelAt(image, &window, chip, slotCentre(chip) + QPoint(2, 2)),
                            TagChip::tagColor(chip->tag().color), 40))
        << "the dot still shows where the keys are";

    QTest::keyClick(chip->removeButton(), Qt::Key_Tab);
    ASSERT_FALSE(chip->removeButton()->hasFocus());
    EXPECT_TRUE(test::waitUntil([&] { return chip->hoverProgress() <= 0.0; }, 1000));
}

TEST_F(TagChipView, CompactWithoutRemoveKeepsItsDotWhenHovered) {
    auto* chip = place(new TagChip(makeTag(QStringLiteral("design")), TagChip::Size::compact));
    EXPECT_EQ(chip->removeButton(), nullptr);
    hover(chip);
    ASSERT_TRUE(test::waitUntil([&] { return chip->hoverProgress() >= 1.0; }, 1000));
    const QImage image = window.grab().toImage();
    EXPECT_COLOR_NEAR(pixelAt(image, &window, chip, slotCentre(chip)), TagChip::tagColor(chip->tag().color));
    EXPECT_COLOR_NEAR(pixelAt(image, &window, chip, QPoint(2, chip->height() / 2)),
                      over(Theme::washStrong().resolved(), Theme::appBackground().resolved()));
}

TEST_F(TagChipView, MicroShowsItsRemoveButtonAlwaysAndHasNoHoverLook) {
    int removed = 0;
    auto* with = place(new TagChip(makeTag(QStringLiteral("bug")), TagChip::Size::micro, [&] { ++removed; }));
    auto* without = new TagChip(makeTag(QStringLiteral("bug")), TagChip::Size::micro);
    without->setParent(&window);
    without->move(20, 70);
    without->resize(without->sizeHint());
    // The window is already visible here, so a child added now stays hidden until it is shown
    // itself.
    without->show();
    ASSERT_NE(with->removeButton(), nullptr);
    EXPECT_EQ(without->removeButton(), nullptr);
    EXPECT_EQ(with->removeButton()->visibility(), 1.0);
    EXPECT_GE(with->removeButton()->width(), TagRemoveButton::kHitTarget);
    hover(with);
    // Nothing is expected to happen, so there is no state to wait for; the pause gives a wrong
    // hover time to appear.
    test::spin(50);
    EXPECT_FALSE(with->isHovering());
    QTest::mouseClick(with->removeButton(), Qt::LeftButton, {}, QPoint(1, 1)); // the enlarged target's corner
    EXPECT_EQ(removed, 1);
}

TEST_F(TagChipView, ReduceMotionCompletesTheCrossFadeAtOnce) {
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    auto* chip = place(new TagChip(makeTag(QStringLiteral("x")), TagChip::Size::compact, [] {}));
    hover(chip);
    // The instant animation lasts 10 ms; the eased one 150 ms.
    test::spin(40);
    // After 40 ms an eased fade of 150 ms would still be on its way, so exactly 1.0 can only come
    // from the instant one.
    EXPECT_EQ(chip->hoverProgress(), 1.0);
}

TEST_F(TagChipView, SwitchingTheAppearanceRecoloursTheName) {
    auto* chip = place(new TagChip(makeTag(QStringLiteral("grey"), QStringLiteral("#7f7f7f")), TagChip::Size::compact));
    const QColor dark = chip->nameLabel()->palette().color(QPalette::WindowText);
    Appearance::shared().setScheme(ColorScheme::light);
    // No event loop runs between the switch and this read, so the label must be recoloured during
    // setScheme itself.
    const QColor light = chip->nameLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(dark, TagChip::textColor(QStringLiteral("#7f7f7f"), ColorScheme::dark));
    EXPECT_EQ(light, TagChip::textColor(QStringLiteral("#7f7f7f"), ColorScheme::light));
    Appearance::shared().setScheme(ColorScheme::dark);
}

} // namespace
