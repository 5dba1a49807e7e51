/*
 * Drives real widgets with simulated mouse and keyboard input and checks their state, their
 * signals and the pixels they paint. A shared fixture places a control in a small dark-themed
 * window, moves the pointer through that window and grabs it as an image. Animated controls are
 * checked twice, just after the input and again once the animation has settled, which tells an
 * eased change from an immediate one. Later tests cover keyboard focus and Return, menus, and
 * popovers that open, step aside and close.
 */
#include "ComponentTestSupport.h"

#include "platform/Defaults.h"
#include "support/ManualAnimationClock.h"
#include "support/TestUtil.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/CloseButton.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/Popover.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/StyledButton.h"
#include "ui/effects/ReduceMotion.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::faded;
using vantle::test::over;
using vantle::test::pixelAt;

namespace {

// The window owns the controls: place() makes them its children, so tests create them with plain
// new and the fixture's destruction removes them. At 360 by 200 there is room to park the pointer
// at (350, 190), away from the control at (20, 20).
class Interaction : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        window.resize(360, 200);
    }

    // Places `widget` at (20, 20) and shows the window.
    template <typename W>
    W* place(W* widget) {
        // Reparenting comes first, because setParent() hides a widget and the position is relative
        // to the new parent. Showing the window then shows the child with it, but only if the
        // window was not visible already; a child added later has to be shown by the test.
        widget->setParent(&window);
        widget->move(20, 20);
        widget->resize(widget->sizeHint());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return widget;
    }

    QPoint inWindow(QWidget* widget, QPoint local) const { return widget->mapTo(&window, local); }

    // The move goes to the window, so Qt works out enter and leave events itself. Parking the
    // pointer first means that a pointer already resting on the widget still causes a fresh enter.
    void hover(QWidget* widget) {
        unhover();
        QTest::mouseMove(window.windowHandle(), inWindow(widget, widget->rect().center()));
    }
    void unhover() { QTest::mouseMove(window.windowHandle(), QPoint(350, 190)); }

    // Grabs the whole window rather than one control, so translucent fills are blended with the
    // page behind them, as the expected colours assume.
    QImage snapshot() { return window.grab().toImage(); }

    Backdrop window;
};

TEST_F(Interaction, PressShrinksAndDimsWithASpringThenSpringsBack) {
    auto* button = place(new StyledButton(ButtonStyle::primary(), QStringLiteral("Save")));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    const QPoint centre = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    // A spring, not a jump: just after the press it has not arrived yet.
    EXPECT_LT(button->pressProgress(), 0.9);
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(button->pressProgress() - 1.0) < 1e-3; }, 2000));
    EXPECT_NEAR(button->currentScale(), 0.97, 1e-3);
    EXPECT_NEAR(button->currentOpacity(), 0.88, 1e-3);
    // Shrunk about its centre: the top-left corner now shows the page.
    const QImage pressed = snapshot();
    // At scale 0.97 each edge moves inwards by 1.5 % of the button's length on that axis, so a
    // point this close to the corner is no longer covered by the fill.
    EXPECT_COLOR_NEAR(pixelAt(pressed, &window, button, QPointF(1, 1)), Theme::appBackground().resolved());
    // The fill is dimmed to 88 % over the page.
    EXPECT_COLOR_NEAR(pixelAt(pressed, &window, button, QPointF(10, 4)),
                      faded(Theme::accentLime().resolved(), 0.88, Theme::appBackground().resolved()));

    // The click is counted as soon as the button is released; it does not wait for the spring to
    // travel back, which is checked separately afterwards.
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(button->pressProgress()) < 1e-3; }, 2000));
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(10, 4)), Theme::accentLime().resolved());
}

TEST_F(Interaction, ToolbarIconShrinksToNinetyFivePercentWithoutDimming) {
    auto* button = place(new StyledButton(ButtonStyle::toolbarIcon()));
    button->setSymbol(QStringLiteral("plus"));
    // place() took the size hint before a symbol was set, so 30 by 26 is the style's own size and
    // does not come from the glyph.
    EXPECT_EQ(button->size(), QSize(30, 26));
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(button->pressProgress() - 1.0) < 1e-3; }, 2000));
    EXPECT_NEAR(button->currentScale(), 0.95, 1e-3);
    EXPECT_DOUBLE_EQ(button->currentOpacity(), 1.0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

TEST_F(Interaction, ReduceMotionCompletesThePressAtOnce) {
    // Animation time moves only when the test moves it.
    test::ManualAnimationClock clock;
    auto* button = place(new StyledButton(ButtonStyle::secondary(), QStringLiteral("Cancel")));
    const QPoint centre = button->rect().center();
    // With motion, 10 ms into the press the spring is still on its way.
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    clock.advanceBy(10);
    EXPECT_GT(button->pressProgress(), 0.0);
    EXPECT_LT(button->pressProgress(), 0.9);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    // Five seconds is far longer than the spring needs. The exact comparison that follows means
    // the animation has to finish on its end value, not merely come close to it.
    clock.advanceBy(5000);
    EXPECT_DOUBLE_EQ(button->pressProgress(), 0.0);

    // Reduced, the press and the release are over within those 10 ms.
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    // The button existed before the setting was switched on, so the setting has to take effect at
    // the next press rather than only when a button is created.
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    clock.advanceBy(10);
    EXPECT_DOUBLE_EQ(button->pressProgress(), 1.0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    clock.advanceBy(10);
    EXPECT_DOUBLE_EQ(button->pressProgress(), 0.0);
}

TEST_F(Interaction, HoverFadesTheThemedLayerAndShowsThePointingHand) {
    auto* button = place(new StyledButton(ButtonStyle::secondary(), QStringLiteral("Cancel")));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    hover(button);
    ASSERT_TRUE(button->isHovered());
    EXPECT_LT(button->hoverProgress(), 1.0); // fading in, not switched
    ASSERT_TRUE(test::waitUntil([&] { return button->hoverProgress() >= 1.0; }, 1000));
    // The hover layer is translucent and lies over the button's own surface fill, so the expected
    // colour is blended with that fill and not with the page. The probe at (10, 4) must stay clear
    // of the label and the rounded corner.
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(10, 4)),
                      over(Theme::washStrong().resolved(), Theme::surface().resolved()));
    // The hovered flag drops with the pointer's move, while the painted layer still has to fade
    // out; hence one immediate check and one that waits.
    unhover();
    EXPECT_FALSE(button->isHovered());
    ASSERT_TRUE(test::waitUntil([&] { return button->hoverProgress() <= 0.0; }, 1000));
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(10, 4)), Theme::surface().resolved());
}

TEST_F(Interaction, TertiaryFillSwitchesItsFillAtOnceAndTakesClicksInItsPadding) {
    auto* button = place(new StyledButton(ButtonStyle::tertiaryFill(), QStringLiteral("Add column")));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    const QColor page = Theme::appBackground().resolved();
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(6, 3)), over(Theme::wash().resolved(), page));
    // No wait stands between this move and the next snapshot, so a fill that faded in would still
    // show a weaker colour and fail. This style has no fill of its own beneath, so both washes are
    // blended straight over the page.
    hover(button);
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(6, 3)), over(Theme::washStrong().resolved(), page));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() - 3));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Interaction, DisabledButtonsDrawAtFortyPercent) {
    auto* primary = place(new StyledButton(ButtonStyle::primary(), QStringLiteral("Save")));
    auto* tertiary = new StyledButton(ButtonStyle::tertiary(TertiaryButtonTone::destructive), QStringLiteral("Delete"));
    tertiary->setParent(&window);
    tertiary->move(20, 100);
    tertiary->resize(tertiary->sizeHint());
    // The window is already on screen from placing the first button, so this second child must be
    // shown explicitly.
    tertiary->show();
    window.setEnabled(false); // disabling a container disables its buttons
    const QColor page = Theme::appBackground().resolved();
    const QImage image = snapshot();
    const QColor probe = pixelAt(image, &window, primary, QPointF(10, 4));
    // Worked per channel with page value 22: red is 0.4 * 218 + 0.6 * 22 = 100.4, or 0x64, and
    // blue is 0.4 * 125 + 0.6 * 22 = 63.2, or 0x3f. The fixed colour below guards against the
    // theme and the helper changing together.
    EXPECT_COLOR_NEAR(probe, faded(Theme::accentLime().resolved(), 0.4, page));
    // Dark mode: 40 % of #daff7d over #161616 is #647340.
    EXPECT_COLOR_NEAR(probe, QColor(0x64, 0x73, 0x3f));
    EXPECT_DOUBLE_EQ(primary->currentOpacity(), 0.4);
    // The text-only style too: disabled, it reads as disabled.
    EXPECT_DOUBLE_EQ(tertiary->currentOpacity(), 0.4);

    QSignalSpy clicked(primary, &QAbstractButton::clicked);
    QTest::mouseClick(primary, Qt::LeftButton, {}, primary->rect().center());
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(Interaction, SpaceActivatesAFocusedButton) {
    auto* button = place(new StyledButton(ButtonStyle::secondary(), QStringLiteral("Open")));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // hasFocus() is true only in the active window, and activation may arrive later through the
    // event loop, so the focus is waited for before a key is sent.
    window.activateWindow();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }, 1000));
    // Space works in two steps: pressing it only holds the button down, and the click comes with
    // the release. Return, tested further on, clicks on the press.
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(clicked.count(), 0);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    // Clicking does not take the keyboard focus from whatever has it.
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
}

// Return presses the button the keys are on, before the window's default
// action, as Space does; a button whose focus only came with its window
// (no ring) leaves Return to the default, and a field keeps its own Return.
TEST_F(Interaction, ReturnPressesTheFocusedButtonBeforeTheWindowsDefault) {
    // Both Return tests call this, so when they run in one process a repeated call must not make
    // one key press click twice.
    ButtonReturnKey::install();
    int defaults = 0;
    auto* defaultAction = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    defaultAction->setContext(Qt::WindowShortcut);
    QObject::connect(defaultAction, &QShortcut::activated, [&defaults] { ++defaults; });

    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    const struct Case {
        const char* name;
        // A factory rather than a ready button, so that only one row's button exists in the window
        // at a time.
        std::function<QAbstractButton*()> make;
        // Passed to setFocus() and decisive for the result: of the reasons used here, only
        // ActiveWindowFocusReason leaves Return to the window's default.
        Qt::FocusReason reason;
        Qt::Key key;
        bool pressed; // else the window's default runs
    } cases[] = {
        {"styled, by Tab", [] { return new StyledButton(ButtonStyle::secondary(), QStringLiteral("Open")); },
         Qt::TabFocusReason, Qt::Key_Return, true},
        {"styled, keypad Enter", [] { return new StyledButton(ButtonStyle::secondary(), QStringLiteral("Open")); },
         Qt::TabFocusReason, Qt::Key_Enter, true},
        {"styled, moved there", [] { return new StyledButton(ButtonStyle::primary(), QStringLiteral("Add")); },
         Qt::OtherFocusReason, Qt::Key_Return, true},
        {"styled, with its window",
         [] { return new StyledButton(ButtonStyle::secondary(), QStringLiteral("Open")); },
         Qt::ActiveWindowFocusReason, Qt::Key_Return, false},
        {"Qt's check box", [] { return new QCheckBox(QStringLiteral("Remember")); }, Qt::TabFocusReason,
         Qt::Key_Return, true},
        {"pull-down",
         [&menu] {
             auto* button = new StyledButton(ButtonStyle::secondary(), QStringLiteral("More"));
             button->setMenu(&menu);
             return button;
         },
         Qt::TabFocusReason, Qt::Key_Return, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = 0;
        QAbstractButton* button = place(c.make());
        // From the second row on the window is already visible, and a child added to a visible
        // window stays hidden until it is shown itself.
        button->show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Not the focus the window's activation gave it.
        button->clearFocus();
        // Focusing a widget that already has the focus sends it no new focus event. Only after the
        // clear above does the row's own reason reach the button.
        button->setFocus(c.reason);
        ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }, 1000));
        // Sent to whichever widget holds the focus rather than to the button directly, as a real
        // key would be. Keypad Enter carries the keypad modifier, so the handler must accept it
        // with that modifier set.
        QTest::keyClick(QApplication::focusWidget(), c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        const bool pullDown = qobject_cast<InteractiveButton*>(button) &&
                              static_cast<InteractiveButton*>(button)->menu();
        // A button with a menu answers Return by opening the menu and emits no click, so that row
        // is judged by the menu becoming visible. The default action must stay unused there too.
        if (pullDown) {
            EXPECT_TRUE(test::waitUntil([&] { return menu.isVisible(); }, 1000)) << "the menu did not open";
            EXPECT_EQ(clicked.count(), 0);
            menu.close();
        } else {
            EXPECT_EQ(clicked.count(), c.pressed ? 1 : 0);
        }
        EXPECT_EQ(defaults, c.pressed ? 0 : 1);
        // Removed before the next row, which places its button at the same spot and needs the
        // focus for itself.
        delete button;
    }

    // A field's Return is still the field's.
    delete defaultAction;
    // With the window's shortcut deleted, the only rivals for Return are the field and the
    // installed handler. The handler must neither swallow the key nor press the Save button beside
    // the field.
    auto* field = place(new QLineEdit);
    field->show();
    auto* beside = new StyledButton(ButtonStyle::primary(), QStringLiteral("Save"), &window);
    beside->show();
    QSignalSpy submitted(field, &QLineEdit::returnPressed);
    QSignalSpy saved(beside, &QAbstractButton::clicked);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->clearFocus();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(saved.count(), 0);
}

// Return held down presses the focused button once, as Space does: the
// keyboard's repeats (a release and a press, both marked as repeats) press
// nothing more.
TEST_F(Interaction, ReturnHeldDownPressesTheFocusedButtonOnce) {
    ButtonReturnKey::install();
    auto* button = place(new StyledButton(ButtonStyle::secondary(), QStringLiteral("Open")));
    button->show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }, 1000));

    // The click comes with the press itself, so the count is already 1 before any repeat is sent
    // and must not move from there.
    QTest::keyPress(button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    for (int repeat = 0; repeat < 5; ++repeat) {
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::ShortcutOverride, QEvent::KeyPress}) {
            // The last argument marks the event as an auto-repeat, which is how the handler can
            // tell a held key from a new press. Five rounds of release, shortcut override and
            // press make fifteen events, none of which may click.
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(button, &key);
        }
    }
    QTest::keyRelease(button, Qt::Key_Return);
    // Runs anything still queued, so that a click delivered late would be counted before the final
    // check.
    QApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Interaction, CloseButtonIsThirtySquareAnnouncedAsClose) {
    auto* close = place(new CloseButton());
    QSignalSpy clicked(close, &QAbstractButton::clicked);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    EXPECT_GE(close->width(), 30);
    EXPECT_GE(close->height(), 30);
    // One pixel in from the corner: the whole square takes the click, not just the part where
    // something is drawn.
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Interaction, HitTargetsGrowSmallControlsOnly) {
    auto* check = place(new DoneCheckbox(false, false, false));
    EXPECT_EQ(check->size(), QSize(28, 28));
    QSignalSpy clicked(check, &QAbstractButton::clicked);
    // The bottom-left pixel of the 28 px square, whose coordinates run from 0 to 27, so the grown
    // target has to reach its very edge.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(0, 27));
    EXPECT_EQ(clicked.count(), 1);

    StyledButton wide(ButtonStyle::interactivePlain(), QStringLiteral("A rather wide label"));
    wide.setHitTargetMinimum(28);
    // An identical button without the minimum supplies the natural size. The minimum acts on each
    // axis separately: the label is wider than 28, so the width stays as it was, while the height
    // becomes the larger of 28 and its natural value.
    const QSize natural = StyledButton(ButtonStyle::interactivePlain(), wide.text()).sizeHint();
    EXPECT_EQ(wide.sizeHint().width(), natural.width());
    EXPECT_EQ(wide.sizeHint().height(), std::max(28, natural.height()));
}

TEST_F(Interaction, DoneCheckboxFollowsDoneAndCardHover) {
    auto* check = place(new DoneCheckbox(false, false, false));
    EXPECT_EQ(check->accessibleName(), QStringLiteral("Mark as done"));
    EXPECT_EQ(check->drawing(), DoneCheckboxModel::Drawing::empty);
    check->setCardHovered(true);
    // The drawing switches to its new state at once, and only the transition towards it takes
    // time, so the state can be checked without waiting.
    EXPECT_EQ(check->drawing(), DoneCheckboxModel::Drawing::hoverRing);
    EXPECT_LT(check->transitionProgress(), 1.0); // eases in over 0.15 s
    ASSERT_TRUE(test::waitUntil([&] { return check->transitionProgress() >= 1.0; }, 1000));
    check->setDone(true);
    EXPECT_EQ(check->accessibleName(), QStringLiteral("Mark as not done"));
    ASSERT_TRUE(test::waitUntil([&] { return check->transitionProgress() >= 1.0; }, 1000));
    // Five pixels above the centre of the 28 px square, a point that must show the plain disc
    // colour once the transition is over.
    const QColor disc = pixelAt(snapshot(), &window, check, QPointF(14, 14 - 5));
    EXPECT_COLOR_NEAR(disc, Theme::emerald().resolved());

    // A card that asks for no motion changes at once.
    check->setReduceMotion(true);
    // No events run between this call and the check, so with motion reduced the transition must be
    // complete by the time setDone() returns. Reduced motion has to be set before the change it
    // applies to.
    check->setDone(false);
    EXPECT_DOUBLE_EQ(check->transitionProgress(), 1.0);
}

TEST_F(Interaction, PriorityDotMenuReportsEveryChoice) {
    auto* dot = place(new PriorityDot(std::nullopt));
    EXPECT_EQ(dot->accessibleName(), QStringLiteral("Set priority"));
    QSignalSpy chosen(dot, &PriorityDot::prioritySet);
    QTest::mouseClick(dot, Qt::LeftButton, {}, dot->rect().center());
    QMenu* menu = dot->priorityMenu();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 1000));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"High", "Medium", "Low", "-", "None"}));
    // Indices count the separator: High 0, Medium 1, Low 2, separator 3, None 4. Choosing None
    // while no priority is set still emits the signal, so a listener hears about choices that
    // change nothing.
    menu->actions().at(4)->trigger(); // "None" while there is none
    menu->actions().at(1)->trigger();
    ASSERT_EQ(chosen.count(), 2);
    // A variant that cannot be converted also yields an empty optional. The medium check that
    // follows therefore shows that the signal really carries this type.
    EXPECT_EQ(chosen.at(0).at(0).value<std::optional<Priority>>(), std::nullopt);
    EXPECT_EQ(chosen.at(1).at(0).value<std::optional<Priority>>(), Priority::medium);
    menu->close();
    dot->setPriority(Priority::medium);
    // The accessible name uses the short form "Med", whereas the menu entry reads "Medium".
    EXPECT_EQ(dot->accessibleName(), QStringLiteral("Priority: Med"));
}

// The dot's menu is made when first asked for: by the keyboard as by a click.
TEST_F(Interaction, PriorityDotMenuOpensFromTheKeyboard) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        auto* dot = place(new PriorityDot(Priority::high));
        dot->setFocus();
        QSignalSpy chosen(dot, &PriorityDot::prioritySet);
        QTest::keyClick(dot, key);
        // Fetched only after the key was sent, so the key handling is the first to need the menu
        // and this call cannot have created it beforehand.
        QMenu* menu = dot->priorityMenu();
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 1000)) << key;
        menu->actions().at(2)->trigger();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).value<std::optional<Priority>>(), Priority::low);
        menu->close();
    }
}

class PropertyButtonInteraction : public Interaction {
protected:
    PropertyButton* makeButton() {
        auto* label = new QLabel(QStringLiteral("Mar 14"));
        // Keeps QLabel from guessing whether its text is rich text.
        label->setTextFormat(Qt::PlainText);
        auto* button = place(new PropertyButton(label, [] { return new QLabel(QStringLiteral("Picker")); }));
        return button;
    }
    // A click routed like a real one, through the window and any open popup.
    void click(QWidget* widget) {
        // Events sent to the window handle pass through Qt's popup handling, which a click sent
        // straight to the widget would bypass. The short spin afterwards lets queued work finish
        // before the caller checks anything.
        QWindow* target = window.windowHandle();
        const QPoint at = inWindow(widget, widget->rect().center());
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        test::spin(20);
    }
};

TEST_F(PropertyButtonInteraction, ClickOpensAndSecondClickCloses) {
    PropertyButton* button = makeButton();
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Open property selector"));
    EXPECT_GE(button->height(), 24);
    click(button);
    ASSERT_TRUE(button->popover());
    EXPECT_TRUE(button->popover()->isVisible());
    EXPECT_TRUE(button->presentation()->value());
    // The popover hangs below the button.
    EXPECT_GE(button->popover()->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());

    // This click lands on the button but outside the open popover. It has to end with the popover
    // closed, not dismissed by the press and then opened again by the same click.
    click(button);
    EXPECT_FALSE(button->presentation()->value());
    EXPECT_FALSE(button->popover());
}

TEST_F(PropertyButtonInteraction, EscapeAndOutsideClicksDismiss) {
    PropertyButton* button = makeButton();
    click(button);
    ASSERT_TRUE(button->popover());
    // Dismissal by Escape takes effect at once: the flag and the popover are checked without
    // running the event loop.
    QTest::keyClick(button->popover(), Qt::Key_Escape);
    EXPECT_FALSE(button->presentation()->value());
    EXPECT_FALSE(button->popover());

    click(button);
    ASSERT_TRUE(button->popover());
    // Near the far corner of the 360 by 200 window, away from the button, so the click can only
    // count as one outside.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(340, 180));
    test::spin(20);
    EXPECT_FALSE(button->presentation()->value());
    EXPECT_FALSE(button->popover());
}

TEST_F(PropertyButtonInteraction, CallersFlagOpensAndIsClearedByAClick) {
    PropertyButton* button = makeButton();
    BoolBinding presented;
    button->setPresentationBinding(&presented);
    button->setAccessibilityText(QStringLiteral("Due date"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Due date"));
    // Setting the caller's flag opens the popover directly, with no click and no event loop turn
    // in between. The binding works in both directions, since the click below has to write false
    // back into the same flag.
    presented.setValue(true);
    ASSERT_TRUE(button->popover());
    EXPECT_TRUE(button->popover()->isVisible());
    click(button);
    EXPECT_FALSE(presented.value());
    EXPECT_FALSE(button->popover());
    // Closing from outside: the caller clears its flag after a choice.
    presented.setValue(true);
    ASSERT_TRUE(button->popover());
    presented.setValue(false);
    test::spin(20);
    EXPECT_FALSE(button->popover());
}

TEST_F(PropertyButtonInteraction, HoverLaysTheStrongWashBehindThePill) {
    PropertyButton* button = makeButton();
    const QColor page = Theme::appBackground().resolved();
    // Three pixels from the left edge at mid-height lies in the pill's padding. At rest it shows
    // the bare page, so the button has no fill until hovered. The hover colour is then checked
    // without waiting, which rules out a fade.
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(3, button->height() / 2.0)), page);
    hover(button);
    ASSERT_TRUE(button->isHovered());
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(3, button->height() / 2.0)),
                      over(Theme::washStrong().resolved(), page));
    unhover();
    EXPECT_COLOR_NEAR(pixelAt(snapshot(), &window, button, QPointF(3, button->height() / 2.0)), page);
}

TEST_F(Interaction, MenuChromeHasNoPressOrDisabledFeedback) {
    QMenu menu;
    menu.addAction(QStringLiteral("Markdown file"));
    auto* chrome = place(new StyledButton(ButtonStyle::menuChrome(MenuChromeTier::secondary), QStringLiteral("New")));
    chrome->setMenu(&menu);
    QTest::mouseClick(chrome, Qt::LeftButton, {}, chrome->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }, 1000));
    // Checked while the menu is open, after a full press and release. Likewise the opacity stays
    // 1.0 when disabled, where the primary and tertiary styles drop to 0.4.
    EXPECT_DOUBLE_EQ(chrome->currentScale(), 1.0);
    menu.close();
    chrome->setEnabled(false);
    EXPECT_DOUBLE_EQ(chrome->currentOpacity(), 1.0);
}

} // namespace

// A popover that steps aside for a question is hidden, not closed: its owner
// keeps it, and it comes back where it was shown. Closed while aside, or with
// its anchor gone by the time it would come back, it is closed for good.
TEST_F(Interaction, APopoverSteppedAsideComesBackOrClosesForGood) {
    auto* anchor = place(new QLabel(QStringLiteral("Share"), &window));
    const auto makePopover = [&] {
        auto* popover = new Popover(anchor, new QLabel(QStringLiteral("content")));
        popover->showBelowAnchor();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
        return popover;
    };

    Popover* popover = makePopover();
    const QPoint shownAt = popover->pos();
    QSignalSpy closed(popover, &Popover::closed);
    // Stepping aside hides the popover immediately and emits no closed signal, so an owner that
    // reacts to that signal keeps it. Coming back may take a moment, which is why that step is
    // waited for.
    popover->stepAside();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(popover->isSteppedAside());
    EXPECT_EQ(closed.count(), 0);
    popover->comeBack();
    ASSERT_TRUE(test::waitUntil([&] { return popover->isVisible(); }, 3000));
    EXPECT_EQ(popover->pos(), shownAt);
    EXPECT_EQ(closed.count(), 0);

    // Closed while aside (its file went meanwhile): the owner hears of it.
    popover->stepAside();
    // The popover is already hidden here, yet closing it must still emit the signal exactly once.
    // It does not delete itself on closing: it is used again below and then deleted by the test.
    popover->close();
    EXPECT_EQ(closed.count(), 1);
    popover->comeBack();
    // Gives a wrongly scheduled return time to happen before checking that the popover stayed
    // hidden.
    test::spin(50);
    EXPECT_FALSE(popover->isVisible());
    delete popover;

    // The anchor went away while it was aside.
    popover = makePopover();
    // The earlier spy watched the first popover, so the new one needs its own.
    QSignalSpy closedToo(popover, &Popover::closed);
    popover->stepAside();
    // A hidden anchor counts as gone. This case comes last because the anchor is not shown again,
    // and a popover needs it visible to return. comeBack() then ends in the closed signal instead
    // of a visible popover.
    anchor->hide();
    popover->comeBack();
    ASSERT_TRUE(test::waitUntil([&] { return closedToo.count() == 1; }, 3000));
    EXPECT_FALSE(popover->isVisible());
    delete popover;
}
