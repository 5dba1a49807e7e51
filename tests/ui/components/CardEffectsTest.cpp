#include "ComponentTestSupport.h"

#include "platform/Defaults.h"
#include "support/TestUtil.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/CloseButton.h"
#include "ui/components/GlowCardModifier.h"
#include "ui/components/RainbowRing.h"
#include "ui/components/StickyCardModifier.h"
#include "ui/components/StyledButton.h"
#include "ui/effects/ReduceMotion.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::over;
using vantle::test::pixelAt;

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class CardEffects : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::light);
        window.resize(480, 360);
    }
    void TearDown() override {
        Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false);
    }

    void showWindow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::spin(20);
    }
    QImage snapshot() { return window.grab().toImage(); }
    QColor page() const { return Theme::appBackground().resolved(); }
    void click(QPoint inWindow) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow); }

    Backdrop window;
};

// A plain card body to decorate.
QWidget* cardBody(QWidget* parent, QRect geometry) {
    auto* body = new QWidget(parent);
    body->setGeometry(geometry);
    return body;
}

TEST_F(CardEffects, StickyCardHasItsOutlineAndHardShadowAndTurnsAsOne) {
    const QColor peach = Theme::peach().resolved();
    auto* straight = cardBody(&window, QRect(40, 40, 200, 100));
    straight->setGraphicsEffect(new StickyCardModifier(0, 12, Theme::peach()));
    auto* tilted = cardBody(&window, QRect(40, 200, 200, 100));
    tilted->setGraphicsEffect(new StickyCardModifier(-2, 12, Theme::peach()));
    showWindow();
    const QImage image = snapshot();
    const QColor ink = Theme::ink().resolved();
    const QColor shadow = over(QColor::fromRgbF(0, 0, 0, 0.18f), page());
    // Unturned: fill inside, 3 pt ink outline inside the edge, shadow exactly
    // 6 right and 6 down.
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(100, 50)), peach);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(1, 50)), ink);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(4, 50)), peach);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(203, 50)), shadow);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(203, 3)), page());
    EXPECT_COLOR_NEAR(pixelAt(image, &window, straight, QPointF(100, 103)), shadow);
    // Turned 2 degrees counter-clockwise: the right end of the top edge rises
    // above the widget, the left end drops below its top.
    EXPECT_COLOR_NEAR(pixelAt(image, &window, tilted, QPointF(180, -1)), ink);
    EXPECT_COLOR_NEAR(pixelAt(image, &window, tilted, QPointF(20, 1)), page());
    // The shadow turned with it: below the bottom edge's right end it is
    // lifted along with the card.
    EXPECT_COLOR_NEAR(pixelAt(image, &window, tilted, QPointF(190, 101)), shadow);
}

TEST_F(CardEffects, GlowSpreadsTheSurfaceColourAroundTheCard) {
    auto* wide = cardBody(&window, QRect(60, 40, 120, 80));
    wide->setGraphicsEffect(new GlowCardModifier(28));
    auto* tight = cardBody(&window, QRect(60, 220, 120, 80));
    tight->setGraphicsEffect(new GlowCardModifier(0));
    showWindow();
    const QImage image = snapshot();
    const QColor surface = Theme::surface().resolved();
    // Inside the card the inner layer is at full strength.
    EXPECT_COLOR_WITHIN(pixelAt(image, &window, wide, QPointF(60, 40)), surface, 6);
    // 20 pt beyond the edge: the spread glow is far stronger than the tight one.
    const QColor wideHalo = pixelAt(image, &window, wide, QPointF(140, 40));
    const QColor tightHalo = pixelAt(image, &window, tight, QPointF(140, 40));
    EXPECT_LT(distance(wideHalo, surface) + 20, distance(tightHalo, surface));
    // Symmetric: the same strength on the left.
    EXPECT_COLOR_WITHIN(pixelAt(image, &window, wide, QPointF(-20, 40)), wideHalo, 4);
}

// The halo only ever lightens towards the surface: outside the card no
// pixel is darker than what it lies on, by more than a level of rounding,
// on the page and on a pane of the surface colour itself, in both
// appearances.
TEST_F(CardEffects, GlowLeavesNoDarkRimAroundTheCard) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        for (const QColor& under : {Theme::appBackground().resolved(), Theme::surface().resolved()}) {
            SCOPED_TRACE(::testing::Message() << (scheme == ColorScheme::dark ? "dark on " : "light on ")
                                              << under.name().toStdString());
            GlowCardModifier glow(28);
            const QRectF card(glow.margin() + 10, glow.margin() + 10, 240, 160);
            QImage image(QSize(int(card.width()), int(card.height())) + QSize(2, 2) * (glow.margin() + 10),
                         QImage::Format_RGB32);
            image.fill(under);
            {
                QPainter painter(&image);
                glow.paintHalo(painter, card);
            }
            int darker = 0;
            QPoint first;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (card.contains(QPointF(x + 0.5, y + 0.5)))
                        continue;
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() < under.red() - 1 || c.green() < under.green() - 1 || c.blue() < under.blue() - 1) {
                        if (darker++ == 0)
                            first = QPoint(x, y);
                    }
                }
            EXPECT_EQ(darker, 0) << "first at " << first.x() << "," << first.y() << ": "
                                 << image.pixelColor(first).name().toStdString();
        }
    }
}

TEST_F(CardEffects, RainbowRingRunsClockwiseFromLimeAndLetsClicksThrough) {
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    auto* control = new StyledButton(ButtonStyle::secondary(), QStringLiteral("Scan meetings"), &window);
    control->setGeometry(40, 40, 240, 40);
    auto* ring = new RainbowRing(control, RainbowRing::Shape::capsule, 3);
    QSignalSpy clicked(control, &QAbstractButton::clicked);
    showWindow();
    EXPECT_EQ(ring->geometry(), control->rect());
    EXPECT_FALSE(ring->isSpinning()); // reduce motion: at rest
    const QList<QColor> colors = RainbowRing::ringColors(0);
    ASSERT_EQ(colors.size(), 6);
    EXPECT_EQ(colors.first(), colors.last()); // no seam
    const QImage image = snapshot();
    const QList<QColor>& palette = Theme::rainbowPalette();
    EXPECT_COLOR_WITHIN(pixelAt(image, &window, control, QPointF(238.5, 20)), palette[0], 12);
    // A quarter turn clockwise (the bottom) lies between sky and lavender;
    // three quarters (the top) between pink and amber.
    const QColor bottom = pixelAt(image, &window, control, QPointF(120, 38.5));
    const QColor top = pixelAt(image, &window, control, QPointF(120, 1.5));
    EXPECT_COLOR_WITHIN(bottom, mix(palette[1], palette[2], 0.25), 16);
    EXPECT_COLOR_WITHIN(top, mix(palette[3], palette[4], 0.75), 16);

    click(control->mapTo(&window, QPoint(120, 1)));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(CardEffects, RainbowRingCyclesItsHuesWhenMotionIsAllowed) {
    auto* control = new QWidget(&window);
    control->setGeometry(40, 40, 200, 40);
    auto* ring = new RainbowRing(control, RainbowRing::Shape::roundedRect, 2, 10);
    showWindow();
    EXPECT_TRUE(ring->isSpinning());
    ASSERT_TRUE(test::waitUntil([&] { return ring->hueRotation() > 20; }, 2000));
    EXPECT_NE(RainbowRing::ringColors(ring->hueRotation()).first(), Theme::rainbowPalette().first());

    // Hidden (its screen left), its hue stops; shown again, it goes on.
    window.hide();
    EXPECT_FALSE(ring->isCycling());
    const qreal hue = ring->hueRotation();
    QTest::qWait(300);
    EXPECT_EQ(ring->hueRotation(), hue);
    showWindow();
    EXPECT_TRUE(ring->isCycling());
    EXPECT_TRUE(test::waitUntil([&] { return ring->hueRotation() != hue; }, 2000));
}

class ModalFixture : public CardEffects {
protected:
    void SetUp() override {
        CardEffects::SetUp();
        behind = new StyledButton(ButtonStyle::primary(), QStringLiteral("Behind"), &window);
        behind->setGeometry(10, 10, 100, 32);
    }
    BlurModalModifier* makeModal(std::function<QWidget*()> content) {
        return new BlurModalModifier(&window, &presented, std::move(content), &window);
    }
    void waitSettled(BlurModalModifier* modal, bool shown) {
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return shown ? modal->overlay()->backdropProgress() >= 0.999 : !modal->overlay()->isVisible();
            },
            3000));
    }

    BoolBinding presented;
    StyledButton* behind = nullptr;
};

QWidget* fixedContent(int width) {
    auto* label = new QLabel(QStringLiteral("Sync your board"));
    label->setTextFormat(Qt::PlainText);
    label->setFixedSize(width, 80);
    return label;
}

TEST_F(ModalFixture, NothingBehindTheCardIsReached) {
    QSignalSpy behindClicked(behind, &QAbstractButton::clicked);
    auto* modal = makeModal([] { return fixedContent(300); });
    showWindow();
    presented.setValue(true);
    waitSettled(modal, true);
    ASSERT_NE(modal->card(), nullptr);
    // 300 pt of content plus 32 pt on each side.
    EXPECT_EQ(modal->card()->width(), 364);
    const QRect card = modal->overlay()->cardGeometry();
    EXPECT_EQ(card.center(), window.rect().center());

    // Keys and clicks meant for the content behind go nowhere.
    QTest::keyClick(behind, Qt::Key_Space);
    click(behind->mapTo(&window, behind->rect().center()));
    EXPECT_EQ(behindClicked.count(), 0);
    // That click landed outside the card, so it closed the card instead.
    EXPECT_FALSE(presented.value());
}

TEST_F(ModalFixture, ClosesOnOutsideClickAndCloseButtonNotOnInsideClick) {
    auto* modal = makeModal([] { return fixedContent(300); });
    showWindow();
    presented.setValue(true);
    waitSettled(modal, true);
    const QRect card = modal->overlay()->cardGeometry();
    click(card.center());
    test::spin(30);
    EXPECT_TRUE(presented.value());

    click(QPoint(5, window.height() - 5));
    EXPECT_FALSE(presented.value());
    waitSettled(modal, false);

    presented.setValue(true);
    waitSettled(modal, true);
    ASSERT_NE(modal->closeButton(), nullptr);
    QTest::mouseClick(modal->closeButton(), Qt::LeftButton, {}, modal->closeButton()->rect().center());
    EXPECT_FALSE(presented.value());
    waitSettled(modal, false);

    // The screen's own switch closes it the same way.
    presented.setValue(true);
    waitSettled(modal, true);
    presented.setValue(false);
    waitSettled(modal, false);
}

TEST_F(ModalFixture, BlursTheScreenBehindWhilePresented) {
    auto* modal = makeModal([] { return fixedContent(200); });
    showWindow();
    const QPoint edge = behind->mapTo(&window, QPoint(0, 16)); // the button's sharp left edge
    const QImage sharp = snapshot();
    presented.setValue(true);
    waitSettled(modal, true);
    const QImage blurred = snapshot();
    EXPECT_COLOR_NEAR(sharp.pixelColor(edge + QPoint(2, 0)), Theme::accentLime().resolved());
    // Outside the button's edge the lime has bled into the page.
    EXPECT_FALSE(test::near(blurred.pixelColor(edge - QPoint(3, 0)), page(), 6));
    EXPECT_FALSE(test::near(blurred.pixelColor(edge + QPoint(2, 0)), Theme::accentLime().resolved(), 6));
}

TEST_F(ModalFixture, TheBlurredPictureIsOfTheContentAsItIsNow) {
    auto* modal = makeModal([] { return fixedContent(200); });
    showWindow();
    const QPoint corner(window.width() - 6, window.height() - 6); // far from the card and the button
    const QPoint button = behind->mapTo(&window, behind->rect().center());
    presented.setValue(true);
    waitSettled(modal, true);
    EXPECT_COLOR_WITHIN(snapshot().pixelColor(corner), page(), 4);

    // The appearance changes under the card: the picture follows it.
    Appearance::shared().setScheme(ColorScheme::dark);
    test::spin(50);
    EXPECT_COLOR_WITHIN(snapshot().pixelColor(corner), Theme::appBackground().resolved(ColorScheme::dark), 4);
    Appearance::shared().setScheme(ColorScheme::light);
    test::spin(50);
    EXPECT_COLOR_WITHIN(snapshot().pixelColor(corner), page(), 4);

    // Opened again while the last card is still fading out, after the content
    // changed: the new picture has no trace of the button that went away.
    EXPECT_FALSE(test::near(snapshot().pixelColor(button), page(), 6));
    presented.setValue(false);
    ASSERT_TRUE(modal->overlay()->isVisible());
    behind->hide();
    presented.setValue(true);
    waitSettled(modal, true);
    EXPECT_COLOR_WITHIN(snapshot().pixelColor(button), page(), 4);
}

TEST_F(ModalFixture, StretchingContentTakesTheFullWidth) {
    auto* modal = makeModal([] {
        auto* content = new QLabel(QStringLiteral("Stretches"));
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return content;
    });
    window.resize(700, 400);
    showWindow();
    presented.setValue(true);
    waitSettled(modal, true);
    EXPECT_EQ(modal->card()->width(), BlurModalModifier::kMaximumWidth);
}

TEST_F(ModalFixture, ReduceMotionComesAndGoesAtOnce) {
    auto* modal = makeModal([] { return fixedContent(200); });
    showWindow();
    presented.setValue(true);
    // A spring that settles, not a jump.
    EXPECT_GT(modal->overlay()->cardTransitionMs(), 200);
    waitSettled(modal, true);
    presented.setValue(false);
    waitSettled(modal, false);

    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), true);
    presented.setValue(true);
    EXPECT_EQ(modal->overlay()->cardTransitionMs(), 10);
    ASSERT_TRUE(test::waitUntil([&] { return modal->overlay()->cardProgress() == 1.0; }, 1000));
    EXPECT_EQ(modal->overlay()->backdropProgress(), 1.0);
    presented.setValue(false);
    EXPECT_EQ(modal->overlay()->cardTransitionMs(), 10);
    waitSettled(modal, false);
}

// A card opened again (while the last one fades out, or after it has gone
// but before its deferred deletion ran) is the only card drawn: see-through
// content is laid on the glow once, however often the card was opened.
TEST_F(ModalFixture, AReopenedCardIsDrawnOnceOverTheGlow) {
    auto* modal = makeModal([] {
        auto* content = new QWidget;
        content->setFixedSize(200, 80);
        auto* wash = new QLabel(content);
        wash->setGeometry(content->rect());
        wash->setStyleSheet(QStringLiteral("background: rgba(20, 60, 220, 90);"));
        return content;
    });
    showWindow();
    presented.setValue(true);
    waitSettled(modal, true);
    const QPoint centre = modal->overlay()->cardGeometry().center();
    const QColor once = snapshot().pixelColor(centre);
    struct Case {
        const char* name;
        bool waitForFade;
    };
    for (const Case& c : {Case{"while fading out", false}, Case{"after the fade", true}}) {
        SCOPED_TRACE(c.name);
        presented.setValue(false);
        if (c.waitForFade)
            waitSettled(modal, false);
        presented.setValue(true);
        waitSettled(modal, true);
        ASSERT_TRUE(test::waitUntil([&] { return modal->overlay()->cardProgress() >= 0.999; }, 3000));
        test::spin(30);
        int shown = 0;
        for (QWidget* card : modal->overlay()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            for (QWidget* inner : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                shown += inner->isVisible() && inner->findChild<CloseButton*>() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        EXPECT_COLOR_WITHIN(snapshot().pixelColor(centre), once, 3);
    }
}

} // namespace

namespace {

// A window that paints its own colour, as the onboarding's cream does,
// under a see-through page.
// A window of one colour: a light page, or a dark one.
class PaintedWindow : public QWidget {
public:
    explicit PaintedWindow(QColor color) : m_color(color) {}
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

class TranslucentPanel : public QWidget {
public:
    using QWidget::QWidget;
    static QColor color() { return QColor(20, 60, 220, 128); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color()); }
};

} // namespace

// The blurred picture is of the page as it shows: on its window's own
// colour, each see-through colour laid on once, opaque up to its edges.
TEST_F(CardEffects, TheBlurBehindAModalIsOfThePageAsItShows) {
    const struct {
        const char* scheme;
        ColorScheme appearance;
        QColor page;
    } looks[] = {{"light", ColorScheme::light, QColor(250, 238, 214)},
                 {"dark", ColorScheme::dark, QColor(38, 34, 30)}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.scheme);
        Appearance::shared().setScheme(look.appearance);
        PaintedWindow shown(look.page);
        shown.resize(1000, 600);
        auto* page = new QWidget(&shown);
        page->setGeometry(shown.rect());
        auto* panel = new TranslucentPanel(page);
        panel->setGeometry(20, 20, 160, 160);
        BoolBinding presented;
        auto* modal = new BlurModalModifier(
            page, &presented, [] { return fixedContent(200); }, page);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        presented.setValue(true);
        ASSERT_TRUE(test::waitUntil([&] { return modal->overlay()->backdropProgress() >= 0.999; }, 3000));
        test::spin(30);
        const QImage image = shown.grab().toImage();
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        image.save(dir +
                   QStringLiteral("blur-modal-see-through-page-%1.png").arg(QLatin1String(look.scheme)));
        struct Case {
            const char* name;
            QPoint at;
            QColor expected;
        };
        const Case cases[] = {
            {"open page", {60, 400}, shown.color()},
            {"left edge", {0, 400}, shown.color()},
            {"bottom edge", {60, 599}, shown.color()},
            {"see-through panel", {100, 100}, over(TranslucentPanel::color(), shown.color())},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QColor seen = image.pixelColor(c.at);
            EXPECT_LT(distance(seen, c.expected), 12)
                << seen.name().toStdString() << " for " << c.expected.name().toStdString();
        }
    }
    Appearance::shared().setScheme(ColorScheme::light);
}
