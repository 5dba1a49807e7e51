/*
 * Drives a toast overlay on a real, exposed window and checks what a person would see, click,
 * hover over or hear read out. A message goes into the store, the overlay answers with a view that
 * animates in, and the tests read that view's geometry, label text and grabbed pixels. Most of
 * them wait for the animation to settle first, because colours and view counts are still changing
 * while one toast fades into another. The last test measures how long the store keeps a toast.
 * Reduce Motion is a setting outside the fixture, so it is put back after each fixture test.
 */
#include "ComponentTestSupport.h"

#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "support/TestUtil.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/ToastOverlay.h"
#include "ui/effects/BlurFadeEffect.h"
#include "ui/effects/ReduceMotion.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::pixelAt;
using Type = ToastMessage::ToastType;

namespace {

// Runs each test once per colour scheme. The store is declared before the window, so it is
// destroyed after it: the overlay works on a reference to that store and must not outlive it.
class Toasts : public ::testing::TestWithParam<ColorScheme> {
protected:
    void SetUp() override {
        test::setUpLook(GetParam());
        window.resize(640, 360);
        behind = new StyledButton(ButtonStyle::secondary(), QStringLiteral("Under the toast"), &window);
        // Spans x 200 to 439 and y 300 to 339 in the 640 by 360 window, so it lies across the
        // bottom centre where the toast appears. The click tests depend on that overlap.
        behind->setGeometry(200, 300, 240, 40);
        overlay = new ToastOverlay(&window, store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Runs even when a test stops at a failed assertion, so a Reduce Motion setting left on cannot
    // shorten the animations of later tests.
    void TearDown() override { Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false); }

    // Waits until the current toast has settled and the one it replaced is gone. Called straight
    // after showToast, it relies on the current view being swapped before that call returns;
    // otherwise the old, settled view would satisfy it at once. A failed ASSERT here leaves only
    // this helper, and the calling test carries on.
    void waitIn() {
        ASSERT_TRUE(test::waitUntil([&] {
            return overlay->currentView() && overlay->currentView()->transition()->progress() >= 0.999 &&
                   overlay->views().size() == 1;
        }, 3000));
        test::spin(20);
    }

    BoardStore store{true, BoardStoreServices{}};
    Backdrop window;
    StyledButton* behind = nullptr;
    ToastOverlay* overlay = nullptr;
};

TEST_P(Toasts, EachTypeHasItsCapsuleIconAndTextColours) {
    const struct {
        Type type;
        QColor fill;
        QColor ink;
    } cases[] = {
        {Type::success, Theme::accentLime().resolved(), Theme::onAccent().resolved()},
        {Type::error, Theme::dangerFill().resolved(), QColor(Qt::white)},
        {Type::info, Theme::inverseSurface().resolved(), QColor(Qt::white)},
    };
    // Each toast replaces the one before without waiting for it to expire. Pixels are read only
    // after waitIn, as a half-faded capsule would blend with the window behind it.
    for (const auto& c : cases) {
        store.showToast(QStringLiteral("Saved to notes/today.md"), c.type);
        waitIn();
        ToastView* view = overlay->currentView();
        const QImage image = window.grab().toImage();
        // In the view's own coordinates, so the position checks map it to the window. QRect's
        // bottom is the last row inside the rectangle, hence the extra 1 below: 360 - 24 - 1 = row
        // 335.
        const QRect capsule = view->capsuleRect();
        // Fill beside the icon, inside the capsule's straight part.
        EXPECT_COLOR_NEAR(pixelAt(image, &window, view, QPointF(capsule.center().x(), capsule.top() + 2)), c.fill);
        // The icon's disc is solid ink.
        const qreal icon = Symbols::boxSize(Fonts::kBodySize);
        const QPointF iconCentre(capsule.left() + ToastView::kHorizontalPadding + icon / 2, capsule.center().y());
        EXPECT_INK_NEAR(pixelAt(image, &window, view, iconCentre + QPointF(0, -icon / 4)), c.ink);
        EXPECT_EQ(view->messageLabel()->palette().color(QPalette::WindowText), c.ink);
        // Bottom centre, 24 pt above the edge.
        EXPECT_EQ(view->mapTo(&window, capsule.bottomLeft()).y(), window.height() - ToastOverlay::kBottomPadding - 1);
        // QRect::center() rounds to whole pixels, so an even width can miss the exact middle,
        // 320.0, by a fraction; the tolerance absorbs that.
        EXPECT_NEAR(view->mapTo(&window, capsule.center()).x(), window.width() / 2.0, 1.0);
    }
}

TEST_P(Toasts, TheOverlayTakesNoClicks) {
    QSignalSpy clicked(behind, &QAbstractButton::clicked);
    // Sent to the native window, not to the button, so Qt itself picks the widget under the point
    // and an overlay that took the mouse would be noticed. This first click, with no toast up, is
    // the baseline.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(320, 320));
    EXPECT_EQ(clicked.count(), 1);
    store.showToast(QStringLiteral("Moved"), Type::info);
    waitIn();
    // Under the toast itself the click still reaches the content.
    const QRect capsule = overlay->currentView()->capsuleRect().translated(overlay->currentView()->pos());
    // Without an overlap the intersection below would be empty, and its centre would say nothing
    // about clicks through the toast.
    ASSERT_TRUE(behind->geometry().intersects(capsule));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, behind->geometry().intersected(capsule).center());
    EXPECT_EQ(clicked.count(), 2);
}

TEST_P(Toasts, ANewToastReplacesTheShownOneWithAFade) {
    store.showToast(QStringLiteral("First"), Type::success);
    waitIn();
    ToastView* first = overlay->currentView();
    store.showToast(QStringLiteral("First"), Type::success); // same text, new toast
    // Comparing addresses is meaningful because the old view still exists, as the count of 2
    // shows. Once waitIn has run, that view has left the list, so the old pointer is not used
    // again.
    ASSERT_NE(overlay->currentView(), first);
    EXPECT_EQ(overlay->views().size(), 2); // the old one is on its way out
    EXPECT_LT(overlay->currentView()->transition()->progress(), 0.5);
    waitIn();
    EXPECT_EQ(overlay->currentView()->messageLabel()->text(), QStringLiteral("First"));
    // Messages can contain file names, so characters that look like markup have to appear as
    // typed.
    EXPECT_EQ(overlay->currentView()->messageLabel()->textFormat(), Qt::PlainText);
}

TEST_P(Toasts, LongMessagesWrapIntoATallerCapsule) {
    store.showToast(QStringLiteral("Short"), Type::info);
    waitIn();
    const int oneLine = overlay->currentView()->capsuleRect().height();
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("Could not move “Quarterly planning.md” ");
    store.showToast(longText, Type::error);
    waitIn();
    ToastView* view = overlay->currentView();
    // Twice the height of a whole one-line capsule, any padding included, so a message on just two
    // lines would not pass.
    EXPECT_GT(view->capsuleRect().height(), 2 * oneLine);
    EXPECT_LE(view->width(), window.width());
    // Ordinary words come through unchanged, down to the trailing space: no joiners are added and
    // nothing is shortened.
    EXPECT_EQ(view->messageLabel()->text(), longText);
}

// A toast raised while the window is still being made (the start-up's "kept
// in" toast) takes the width its text needs once the window has its size,
// not one word a line.
TEST_P(Toasts, AToastRaisedBeforeTheWindowHasItsSizeTakesTheWidthItNeeds) {
    Backdrop early;
    // Far too narrow for the message, so a width worked out now and kept would wrap it word by
    // word. The resize after showToast is the step under test.
    early.resize(60, 40);
    auto* earlyOverlay = new ToastOverlay(&early, store);
    const QString message = QStringLiteral("Unsaved edits were kept in /tmp/notes/plan.md");
    store.showToast(message, Type::info);
    early.resize(900, 600);
    early.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
    ASSERT_TRUE(test::waitUntil([&] { return earlyOverlay->currentView(); }));
    test::spin(50);
    QLabel* label = earlyOverlay->currentView()->messageLabel();
    const QFontMetrics metrics(label->font());
    // Measured on the plain message; together with the height check below, it shows that the text
    // fits on one line and is not merely clipped to one.
    EXPECT_GE(label->width(), metrics.horizontalAdvance(message)) << "the text is cut or wrapped";
    EXPECT_LT(label->height(), 2 * metrics.lineSpacing()) << "more than one line";
    // U+2060 is the word joiner, an invisible character that forbids a line break. Apart from
    // these, the label must hold exactly the message.
    EXPECT_EQ(QString(label->text()).remove(QChar(0x2060)), message);
    EXPECT_NEAR(
        earlyOverlay->currentView()->mapTo(&early, earlyOverlay->currentView()->capsuleRect().center()).x(),
        early.width() / 2.0, 1.0);
}

// A path longer than a line of the toast is shortened in its middle, so that
// its start and its file name stay; the words around it wrap as ever and
// nothing is cut at the edge.
TEST_P(Toasts, APathTooLongForTheToastIsShortenedInItsMiddle) {
    const QString path = QStringLiteral(
        "/home/ada/Documents/Work/Clients/northwind-traders/projects/2026/quarterly-planning/"
        "research/customer-interviews/transcripts/follow-ups/drafts/archive/older-drafts/plan.conflict.md");
    const QString message = QStringLiteral("Unsaved edits were kept in ") + path;
    store.showToast(message, Type::info);
    waitIn();
    ToastView* view = overlay->currentView();
    QLabel* label = view->messageLabel();
    const QFontMetrics metrics(label->font());
    // What is read: the joiners that keep the path in one piece are not.
    const QString shown = QString(label->text()).remove(QChar(0x2060));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Unsaved edits were kept in /home/ada/")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("plan.conflict.md"))) << shown.toStdString();
    // U+2026 is the ellipsis that stands for the part taken out.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Word wrap cannot break inside a word, so one wider than the label would be cut at its edge.
    // Joiners are not spaces, so the shortened path counts as a single word here.
    for (const QString& word : label->text().split(u' '))
        EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
    // The shortened path is one line of its own, not broken at a slash.
    QTextLayout layout(label->text(), label->font());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QStringList lines;
    // Each line needs its width before the next is created, because the width decides how many
    // characters it takes and so where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->width());
        lines << label->text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).trimmed();
    }
    layout.endLayout();
    // The introductory words fill the first line and the shortened path the second.
    EXPECT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("/home/ada/")) &&
                lines.last().endsWith(QStringLiteral(".md")))
        << lines.join(u'|').toStdString();
    EXPECT_LE(view->width(), window.width());
    EXPECT_LE(label->height(), 2 * metrics.lineSpacing() + 2);
    // The accessible name keeps the full path even though the label shows it shortened.
    EXPECT_EQ(view->accessibleName(), message) << "read out whole";
    // Saves a picture for each scheme under its own name. The results of mkpath and save are not
    // checked, so a failed write does not fail the test.
    const QString dir =
        qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    window.grab().save(
        dir + QStringLiteral("toast-long-path-") +
        (GetParam() == ColorScheme::dark ? QStringLiteral("dark.png") : QStringLiteral("light.png")));
}

// While the pointer rests on a toast it stays, and the files it names show
// whole in a tooltip; the content under it still takes clicks. A screen
// reader reads its words as written, without the joiners that keep a name
// on one line for the eye.
TEST_P(Toasts, APointerOnTheToastHoldsItAndShowsItsFiles) {
    // The file name contains a space and parentheses and is followed by a full stop, so it cannot
    // be kept on one line just by splitting at spaces.
    ToastMessage toast(QStringLiteral("What you typed was kept in notes/plan-b (unsaved).md."), Type::info);
    toast.paths = {QStringLiteral("/home/ada/Documents/vantle/notes/plan-b (unsaved).md")};
    store.toasts().show(toast);
    waitIn();
    ToastView* view = overlay->currentView();
    // Makes the name checks below meaningful: the label really holds joiners, so a name equal to
    // the message shows they were left out.
    ASSERT_TRUE(view->messageLabel()->text().contains(QChar(0x2060)));
    for (QObject* read : {static_cast<QObject*>(view), static_cast<QObject*>(view->messageLabel())}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(read);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->text(QAccessible::Name), toast.message) << read->metaObject()->className();
    }
    EXPECT_EQ(view->accessibleDescription(), toast.paths.first());

    // Qt shows a tooltip as a top-level QLabel with this object name. Gives an empty string while
    // none is visible, so it can be polled.
    const auto tip = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* label = qobject_cast<QLabel*>(top);
            if (label && label->objectName() == QLatin1String("qtooltip_label") && label->isVisible())
                return label->text();
        }
        return QString();
    };
    // From beside it (a move to where the pointer already is moves nothing).
    QTest::mouseMove(window.windowHandle(), QPoint(12, 12));
    EXPECT_FALSE(overlay->isHovered());
    QTest::mouseMove(window.windowHandle(), view->mapTo(&window, view->capsuleRect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return overlay->isHovered(); }));
    EXPECT_TRUE(store.toasts().isHeld());
    EXPECT_TRUE(test::waitUntil([&] { return tip() == toast.paths.first(); })) << tip().toStdString();
    // Outlasts the toast's full reading time by 400 ms; without the hold it would have expired by
    // now.
    test::spin(ToastSlot::readingTimeMs(toast.message) + 400);
    ASSERT_TRUE(store.toast()) << "gone from under the pointer";

    QTest::mouseMove(window.windowHandle(), QPoint(10, 10));
    ASSERT_FALSE(overlay->isHovered());
    EXPECT_FALSE(store.toasts().isHeld());
    // Ten seconds is only the upper limit; the wait ends as soon as the released toast expires.
    EXPECT_TRUE(test::waitUntil([&] { return !store.toast(); }, 10'000));
}

TEST_P(Toasts, ReduceMotionSwapsTheSpringForTheInstantAnimation) {
    store.showToast(QStringLiteral("Springy"), Type::info);
    EXPECT_GT(overlay->transitionMs(), 200);
    waitIn();
    // Switched on after the overlay was built and had shown a toast, so the second toast proves
    // that the setting is followed while running, not fixed at construction.
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    store.showToast(QStringLiteral("Instant"), Type::info);
    EXPECT_EQ(overlay->transitionMs(), 10);
    waitIn();
}

INSTANTIATE_TEST_SUITE_P(Appearances, Toasts, ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

// The store owns the timing; the overlay follows it.
TEST(ToastTiming, TheSameTextShownAgainGoesWithTheFirstTimer) {
    test::setUpLook(ColorScheme::dark);
    BoardStore store(true, BoardStoreServices{});
    Backdrop window;
    window.resize(400, 200);
    // Declared after the window and so destroyed before it; a parent destroyed first would try to
    // delete this stack object as its child.
    ToastOverlay overlay(&window, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer clock;
    clock.start();
    store.showToast(QStringLiteral("Copied"), Type::success);
    ASSERT_TRUE(test::waitUntil([&] { return clock.elapsed() >= 2000; }, 5000));
    store.showToast(QStringLiteral("Copied"), Type::success);
    const qint64 second = clock.elapsed();
    ASSERT_TRUE(overlay.currentView());
    ASSERT_TRUE(test::waitUntil([&] { return !store.toast().has_value(); }, 6000));
    // Gone 3 s after the first, well before the second's own 3 s are up.
    EXPECT_GE(clock.elapsed(), 2900);
    // The first timer ends at about 3000 ms and the second toast came at about 2000, leaving
    // roughly 1000 here. Had the second toast restarted the timer, the difference would be about
    // 3000 and fail.
    EXPECT_LT(clock.elapsed() - second, 2900);
    // The current view is cleared as soon as the store's toast is gone, while the old view may
    // stay in the list until its fade ends; hence the separate wait below.
    EXPECT_EQ(overlay.currentView(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return overlay.views().isEmpty(); }, 3000));
}

} // namespace
