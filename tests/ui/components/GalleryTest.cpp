// Draws every component in both appearances, saves each picture under
// build/screenshots/ for people to look at, and probes the colours that
// matter so a wrong colour fails.
#include "ComponentTestSupport.h"

#include "platform/Clock.h"
#include "support/TestUtil.h"
#include "store/BoardStore.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/GlowCardModifier.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/RainbowRing.h"
#include "ui/components/SectionPickerView.h"
#include "ui/components/StickyCardModifier.h"
#include "ui/components/TagChip.h"
#include "ui/components/ToastOverlay.h"
#include "ui/effects/BlurFadeEffect.h"
#include "ui/components/ColumnHeaderDot.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/KeyHintChip.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Popover.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/RowBackground.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/VantleGlyphMark.h"
#include "ui/components/VantleMenuBarIcon.h"
#include "ui/components/VantleSpinner.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPathStroker>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vantle;
using vantle::test::Backdrop;
using vantle::test::faded;
using vantle::test::over;

namespace {

// Goes into picture file names and into the names of the test instances, where gtest allows only
// letters, digits and underscores.
QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// A plain-styled button whose "own look" is a solid lime square, so the
// style's press and disabled feedback can be measured exactly.
class SquareButton : public InteractiveButton {
public:
    SquareButton() : InteractiveButton(ButtonStyle::interactivePlain()) {}

protected:
    // The tests probe the centre, (12, 12). It stays covered when a press shrinks the square: 97 %
    // of 24 is 23.28, so each side loses only 0.36.
    QSize contentSizeHint() const override { return QSize(24, 24); }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        // One flat colour over the whole rect, so a probe that differs from lime shows what the
        // style did.
        painter.fillRect(rect, Theme::accentLime().resolved());
    }
};

// A swatch of one theme colour over the page, with its name.
class Swatch : public QWidget {
public:
    // At 40 by 24 the probe at (20, 12) is the middle, well clear of the border.
    explicit Swatch(const ThemeColor& color) : m_color(color) { setFixedSize(40, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Resolved when painted, not when the swatch is made, so it shows the look in force at
        // that moment.
        painter.fillRect(rect(), m_color.resolved());
        painter.setPen(Theme::washStrong().resolved());
        // Moved in by half a pixel so the thin pen covers whole pixels: the edges at 0 and 40
        // become 0.5 and 39.5.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    ThemeColor m_color;
};

// List rows drawn with their hover and selection fills.
class Row : public QWidget {
public:
    // The states are passed in rather than taken from the mouse, so all four combinations can
    // stand in one picture.
    Row(const QString& text, bool selected, bool hovered) : m_text(text), m_selected(selected), m_hovered(hovered) {
        setFixedSize(220, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The fill goes first; drawn later it would cover the text.
        RowBackground::paint(painter, rect(), m_selected, m_hovered);
        painter.setPen(Theme::textPrimary().resolved());
        // The text starts 10 px in, which leaves the probe at x 4 with the fill alone.
        painter.drawText(rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    bool m_selected, m_hovered;
};

// The menu-bar image as a tray shows it, tinted for the panel.
class MenuBarIconView : public QWidget {
public:
    explicit MenuBarIconView(int side) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Painted into the widget's whole rect, so one class serves both the 22 and the 44 pt row.
        VantleMenuBarIcon::tinted(Theme::textPrimary().resolved()).paint(&painter, rect());
    }
};

// A case adds captioned widgets to the grid, shows the window, brings some buttons into a hovered
// or pressed state, takes a picture and probes it. The order matters: show() sizes the window to
// what add() has put in, and a state set after capture() would not be in the picture. The overlay
// and menu cases use windows of their own and leave m_root hidden.
class Gallery : public ::testing::TestWithParam<ColorScheme> {
protected:
    void SetUp() override {
        // Must come before a widget is made, because add() resolves the caption's colour on the
        // spot.
        test::setUpLook(GetParam());
        // The layout belongs to m_root, and widgets added to it become m_root's children, so the
        // cases need not delete them.
        m_grid = new QGridLayout(&m_root);
        m_grid->setContentsMargins(16, 16, 16, 16);
        m_grid->setHorizontalSpacing(16);
        m_grid->setVerticalSpacing(12);
        // Column 2 holds nothing and takes the spare width, which keeps captions and widgets
        // together at the left.
        m_grid->setColumnStretch(2, 1);
    }

    // Only the due date case sets a clock source, but this runs after each case, so a fixed time
    // cannot reach the next one.
    void TearDown() override { Clock::setSourceForTesting({}); }

    // A captioned row of the gallery; returns `widget`.
    template <typename W>
    W* add(const QString& caption, W* widget) {
        auto* label = new QLabel(caption);
        // Plain text, so a caption is shown as written and never read as markup.
        label->setTextFormat(Qt::PlainText);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::textSecondary().resolved());
        label->setPalette(palette);
        // rowCount() is one past the last row, so each call gets a new row. An empty QGridLayout
        // already counts one row, so the first widget lands in row 1 and row 0 stays empty.
        const int row = m_grid->rowCount();
        m_grid->addWidget(label, row, 0, Qt::AlignVCenter | Qt::AlignLeft);
        // With an alignment the widget keeps its own size; without one it would be stretched to
        // the cell and the probe points would shift.
        m_grid->addWidget(widget, row, 1, Qt::AlignVCenter | Qt::AlignLeft);
        return widget;
    }

    // Waits until the window is really on screen. ASSERT_TRUE returns from this helper alone, so
    // after a failure here the case itself still runs on.
    void show() {
        m_root.adjustSize();
        m_root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_root));
    }

    // Sends the enter event itself, so the real pointer plays no part, and waits for the fade to
    // end. A probe taken sooner would find a colour between idle and hovered.
    void hover(InteractiveButton* button) {
        // The same point three times: in the button, in the window and on the screen.
        QEnterEvent enter(QPointF(2, 2), button->mapTo(&m_root, QPointF(2, 2)), button->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(button, &enter);
        ASSERT_TRUE(test::waitUntil([&] { return button->hoverProgress() >= 1.0; }, 1000));
    }

    // Leaves the button held down; the case sends the release after its capture.
    void press(InteractiveButton* button) {
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // Compared within 0.001 on both sides instead of with >=, so a progress that overshoots 1
        // is not taken for a settled one.
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(button->pressProgress() - 1.0) < 1e-3; }, 2000));
    }

    // Grabs the gallery at scale 1 and saves it as "<name>-<scheme>.png".
    QImage capture(const QString& name) {
        test::spin(20);
        QImage image = m_root.grab().toImage();
        // The probe points and the sizes in the cases count logical points as pixels, which holds
        // only at scale 1.
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
        save(image, name);
        return image;
    }

    // Kept apart from capture() and static, so that pictures of windows other than m_root can be
    // saved too.
    static void save(const QImage& image, const QString& name) {
        // The test run has to set VANTLE_TEST_SOURCE_DIR, or the pictures do not land in the
        // source tree.
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        // Makes missing parent folders too, and succeeds when the folder is already there.
        QDir().mkpath(dir);
        // The scheme is part of the name, as in primary-button-dark.png, so the light and the dark
        // run do not overwrite each other.
        const QString path = dir + name + u'-' + schemeName(GetParam()) + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    // `local` counts from the widget's own corner, so a probe does not depend on the row the
    // widget landed in.
    QColor at(const QImage& image, const QWidget* widget, QPointF local) const {
        return test::pixelAt(image, &m_root, widget, local);
    }

    // The pixel of `area` (in `widget`) that differs most from `background`:
    // the solid part of a glyph or a stroke.
    QColor strongestInk(const QImage& image, const QWidget* widget, QRect area, const QColor& background) const {
        // A search instead of one point, because where a thin stroke is solid depends on the font.
        // Choose `area` so that nothing else in it, such as a border or an icon, differs more from
        // the background than the ink does.
        return strongestInkIn(image, &m_root, widget, area, background);
    }

    // The same in a picture of another window, `root`.
    static QColor strongestInkIn(const QImage& image, const QWidget* root, const QWidget* widget, QRect area,
                                 const QColor& background) {
        QColor best = background;
        // The distance is the sum of the three channel differences, so black against white gives
        // 765. Starting at -1 lets the first pixel win even at distance 0; an empty area never
        // enters the loops and gives back the background.
        int bestDistance = -1;
        // bottom() and right() of a QRect are the last row and column inside it, top + height - 1,
        // hence <= in both loops.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = test::pixelAt(image, root, widget, QPointF(x, y));
                const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                              std::abs(c.blue() - background.blue());
                // Strictly greater, so among equal pixels the first in reading order is kept.
                if (d > bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
        }
        return best;
    }

    // The colour expected behind the widgets. Translucent theme colours are laid over it to work
    // out what the picture should hold.
    QColor page() const { return Theme::appBackground().resolved(); }

    Backdrop m_root;
    QGridLayout* m_grid = nullptr;
};

TEST_P(Gallery, ThemeColours) {
    // Holds the addresses of the theme's own colours, so each swatch can later be checked against
    // the very entry it was made from.
    const std::pair<const char*, const ThemeColor*> colours[] = {
        {"appBackground", &Theme::appBackground()}, {"surface", &Theme::surface()},
        {"subtleSurface", &Theme::subtleSurface()}, {"surfaceRaised", &Theme::surfaceRaised()},
        {"accentWash", &Theme::accentWash()},       {"accentLime", &Theme::accentLime()},
        {"accentText", &Theme::accentText()},       {"inverseSurface", &Theme::inverseSurface()},
        {"ink", &Theme::ink()},                     {"danger", &Theme::danger()},
        {"warning", &Theme::warning()},             {"success", &Theme::success()},
        {"emerald", &Theme::emerald()},             {"blueTint", &Theme::blueTint()},
        {"decisionBadgeBackground", &Theme::decisionBadgeBackground()},
    };
    // Keeps each swatch with its colour, in the table's order; the last check relies on that
    // order.
    std::vector<std::pair<Swatch*, const ThemeColor*>> swatches;
    for (const auto& [name, colour] : colours)
        swatches.emplace_back(add(QString::fromLatin1(name), new Swatch(*colour)), colour);
    show();
    const QImage image = capture(QStringLiteral("theme-colours"));
    for (const auto& [swatch, colour] : swatches)
        EXPECT_COLOR_NEAR(at(image, swatch, QPointF(20, 12)), colour->resolved());
    const bool dark = GetParam() == ColorScheme::dark;
    // Entry 1 is the surface. It is also compared with literal values, because both sides of the
    // loop above come from resolved() and would change together if the theme did.
    EXPECT_COLOR_NEAR(at(image, swatches[1].first, QPointF(20, 12)), dark ? QColor(0x22, 0x22, 0x22) : QColor(Qt::white));
}

// Hover and press are each brought about on a button of their own, so the two kinds of feedback
// are measured apart from each other and from the idle look.
TEST_P(Gallery, PrimaryButton) {
    auto* compact = add(QStringLiteral("Compact"), new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QStringLiteral("Save")));
    auto* regular = add(QStringLiteral("Regular"), new StyledButton(ButtonStyle::primary(), QStringLiteral("Create card")));
    auto* large = add(QStringLiteral("Large"), new StyledButton(ButtonStyle::primary(ThemedButtonSize::large), QStringLiteral("Get started")));
    auto* hovered = add(QStringLiteral("Hovered"), new StyledButton(ButtonStyle::primary(), QStringLiteral("Create card")));
    auto* pressed = add(QStringLiteral("Pressed"), new StyledButton(ButtonStyle::primary(), QStringLiteral("Create card")));
    auto* disabled = add(QStringLiteral("Disabled"), new StyledButton(ButtonStyle::primary(), QStringLiteral("Create card")));
    auto* symbol = add(QStringLiteral("With symbol"), new StyledButton(ButtonStyle::primary(), QStringLiteral("New card")));
    symbol->setSymbol(QStringLiteral("plus"));
    disabled->setEnabled(false);
    show();
    hover(hovered);
    press(pressed);
    const QImage image = capture(QStringLiteral("primary-button"));

    // At least the size's minimum height; Inter's line height may add more.
    EXPECT_EQ(compact->height(), 24);
    // Only lower bounds here and for the large size, since the font's line height can make these
    // two taller.
    EXPECT_GE(regular->height(), 32);
    EXPECT_GE(large->height(), 40);
    EXPECT_EQ(large->width() - regular->width() > 0, true);
    const QColor lime = Theme::accentLime().resolved();
    // (10, 4) is inside the border and above the label, whose search below starts at y 8, so it
    // shows the fill alone.
    EXPECT_COLOR_NEAR(at(image, regular, QPointF(10, 4)), lime);
    // Hovering lays 8 % of the on-accent colour over the lime. A channel of 200 in the lime and 0
    // in the on-accent colour would come out as 0.92 × 200 = 184.
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(10, 4)), over(Theme::onAccent().withOpacity(0.08).resolved(), lime));
    // A press lets the page through: each channel is 88 % lime and 12 % page. With 200 in the lime
    // and 100 in the page that gives 176 + 12 = 188.
    EXPECT_COLOR_NEAR(at(image, pressed, QPointF(10, 4)), faded(lime, 0.88, page()));
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(10, 4)), faded(lime, 0.4, page()));
    // The border sits inside the edge: 20 % deep lime over the fill.
    EXPECT_COLOR_NEAR(at(image, regular, QPointF(0, 16)), over(Theme::accentLimeDeep().withOpacity(0.2).resolved(), lime));
    // The label is drawn in the dark on-accent colour.
    EXPECT_INK_NEAR(strongestInk(image, regular, QRect(16, 8, regular->width() - 32, 16), lime),
                      Theme::onAccent().resolved());
    // Starts where the label area starts but is only 18 px wide, to find the plus ahead of the
    // words.
    EXPECT_INK_NEAR(strongestInk(image, symbol, QRect(16, 8, 18, 16), lime), Theme::onAccent().resolved());
    // Disabled, label and fill fade together: the label shows the page
    // through it, not the lime.
    const QColor dimmedLime = faded(lime, 0.4, page());
    // The search measures from the dimmed lime. Measured from the full lime, the faded fill itself
    // would count as ink.
    EXPECT_INK_NEAR(strongestInk(image, disabled, QRect(16, 8, disabled->width() - 32, 16), dimmedLime),
                    faded(Theme::onAccent().resolved(), 0.4, page()));
    // Ends the press that press() began, now that the picture is taken.
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->rect().center());
}

// The compact and large buttons are there for the picture alone; the probes look at the regular
// size and its states.
TEST_P(Gallery, SecondaryButton) {
    auto* regular = add(QStringLiteral("Regular"), new StyledButton(ButtonStyle::secondary(), QStringLiteral("Cancel")));
    add(QStringLiteral("Compact"), new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Cancel")));
    add(QStringLiteral("Large"), new StyledButton(ButtonStyle::secondary(ThemedButtonSize::large), QStringLiteral("Skip for now")));
    auto* hovered = add(QStringLiteral("Hovered"), new StyledButton(ButtonStyle::secondary(), QStringLiteral("Cancel")));
    auto* disabled = add(QStringLiteral("Disabled"), new StyledButton(ButtonStyle::secondary(), QStringLiteral("Cancel")));
    disabled->setEnabled(false);
    show();
    hover(hovered);
    const QImage image = capture(QStringLiteral("secondary-button"));
    const QColor surface = Theme::surface().resolved();
    EXPECT_COLOR_NEAR(at(image, regular, QPointF(10, 4)), surface);
    // The strong wash is laid over the button's own surface fill, not over the page.
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(10, 4)), over(Theme::washStrong().resolved(), surface));
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(10, 4)), faded(surface, 0.4, page()));
    // x 0 is the border at the left edge, and y 16 is well away from the corners.
    EXPECT_COLOR_NEAR(at(image, regular, QPointF(0, 16)), over(Theme::wash().resolved(), surface));
    // The area leaves out 16 px on each side and the top 8 px, so the border cannot be picked as
    // the ink.
    EXPECT_INK_NEAR(strongestInk(image, regular, QRect(16, 8, regular->width() - 32, 16), surface),
                      over(Theme::textPrimary().resolved(), surface));
}

// SquareButton's content is known to the pixel, so the probes measure only what the plain style
// adds: nothing at rest, and a fade when pressed or disabled.
TEST_P(Gallery, PlainButton) {
    auto* square = add(QStringLiteral("Own look"), new SquareButton());
    auto* pressed = add(QStringLiteral("Pressed"), new SquareButton());
    auto* disabled = add(QStringLiteral("Disabled"), new SquareButton());
    // Only for the picture; no probe looks at it.
    auto* labelled = add(QStringLiteral("Symbol and text"), new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Open file")));
    labelled->setSymbol(QStringLiteral("plus"));
    disabled->setEnabled(false);
    show();
    press(pressed);
    const QImage image = capture(QStringLiteral("plain-button"));
    const QColor lime = Theme::accentLime().resolved();
    // At rest the style leaves the content as it is, so the lime arrives unmixed.
    EXPECT_COLOR_NEAR(at(image, square, QPointF(12, 12)), lime);
    // Shrunk to 97 % about its centre and dimmed to 88 %.
    EXPECT_COLOR_NEAR(at(image, pressed, QPointF(12, 12)), faded(lime, 0.88, page()));
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(12, 12)), faded(lime, 0.4, page()));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->rect().center());
}

TEST_P(Gallery, TertiaryButton) {
    auto* neutral = add(QStringLiteral("Neutral"), new StyledButton(ButtonStyle::tertiary(), QStringLiteral("Learn more")));
    auto* destructive = add(QStringLiteral("Destructive"), new StyledButton(ButtonStyle::tertiary(TertiaryButtonTone::destructive), QStringLiteral("Disconnect")));
    auto* disabled = add(QStringLiteral("Disabled"), new StyledButton(ButtonStyle::tertiary(TertiaryButtonTone::destructive), QStringLiteral("Disconnect")));
    disabled->setEnabled(false);
    show();
    const QImage image = capture(QStringLiteral("tertiary-button"));
    // The label is the only thing this style draws at rest, so the whole widget can be searched
    // against the page.
    const QRect all(0, 0, destructive->width(), destructive->height());
    EXPECT_INK_NEAR(strongestInk(image, destructive, all, page()), Theme::dangerText().resolved());
    // Disabled, it reads as disabled: its words at 40 %.
    EXPECT_INK_NEAR(strongestInk(image, disabled, all, page()), faded(Theme::dangerText().resolved(), 0.4, page()));
    // over() gives the colour as seen even if the text colour is translucent.
    EXPECT_INK_NEAR(strongestInk(image, neutral, QRect(0, 0, neutral->width(), neutral->height()), page()),
                      over(Theme::textPrimary().resolved(), page()));
    // Text only: no fill around it.
    EXPECT_COLOR_NEAR(at(image, destructive, QPointF(0, 0)), page());
}

// Unlike the text-only tertiary style, this one has a fill at rest. The wash becomes the strong
// wash under the pointer, and one replaces the other: each is laid over the page alone.
TEST_P(Gallery, TertiaryFillButton) {
    auto* regular = add(QStringLiteral("Regular"), new StyledButton(ButtonStyle::tertiaryFill(), QStringLiteral("Add column")));
    add(QStringLiteral("Compact"), new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact), QStringLiteral("Add column")));
    auto* hovered = add(QStringLiteral("Hovered"), new StyledButton(ButtonStyle::tertiaryFill(), QStringLiteral("Add column")));
    auto* disabled = add(QStringLiteral("Disabled"), new StyledButton(ButtonStyle::tertiaryFill(), QStringLiteral("Add column")));
    disabled->setEnabled(false);
    show();
    hover(hovered);
    const QImage image = capture(QStringLiteral("tertiary-fill-button"));
    EXPECT_COLOR_NEAR(at(image, regular, QPointF(8, 4)), over(Theme::wash().resolved(), page()));
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(8, 4)), over(Theme::washStrong().resolved(), page()));
    // The disabled fade works on top of the wash's own transparency: a wash of 10 % would show at
    // 0.4 × 10 = 4 %.
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(8, 4)), faded(Theme::wash().resolved(), 0.4, page()));
}

TEST_P(Gallery, ToolbarIconButton) {
    auto* plus = add(QStringLiteral("Icon"), new StyledButton(ButtonStyle::toolbarIcon()));
    plus->setSymbol(QStringLiteral("plus"));
    auto* hovered = add(QStringLiteral("Hovered"), new StyledButton(ButtonStyle::toolbarIcon()));
    hovered->setSymbol(QStringLiteral("ellipsis"));
    auto* pressed = add(QStringLiteral("Pressed"), new StyledButton(ButtonStyle::toolbarIcon()));
    pressed->setSymbol(QStringLiteral("plus"));
    show();
    hover(hovered);
    press(pressed);
    const QImage image = capture(QStringLiteral("toolbar-icon-button"));
    // The probes rest on this size: (3, 13) is half way down by the left edge, clear of the
    // symbol, and the 10 by 10 area from (10, 8) has the button's centre, (15, 13), in its middle.
    EXPECT_EQ(plus->size(), QSize(30, 26));
    // Idle, the button has no fill of its own, so the page shows.
    EXPECT_COLOR_NEAR(at(image, plus, QPointF(3, 13)), page());
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(3, 13)), over(Theme::washStrong().resolved(), page()));
    // The plus crosses at the centre in full primary text colour, undimmed
    // even while pressed.
    EXPECT_INK_NEAR(strongestInk(image, plus, QRect(10, 8, 10, 10), page()), over(Theme::textPrimary().resolved(), page()));
    // A pressed plain button fades to 88 %, but this style must keep its symbol at full strength,
    // so the expected colour is the idle one.
    EXPECT_INK_NEAR(strongestInk(image, pressed, QRect(10, 8, 10, 10), page()), over(Theme::textPrimary().resolved(), page()));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->rect().center());
}

TEST_P(Gallery, MenuHoverWash) {
    auto* idle = add(QStringLiteral("Menu label"), new StyledButton(ButtonStyle::menuHoverWash()));
    idle->setSymbol(QStringLiteral("ellipsis"));
    auto* hovered = add(QStringLiteral("Hovered"), new StyledButton(ButtonStyle::menuHoverWash()));
    hovered->setSymbol(QStringLiteral("ellipsis"));
    // The margins leave a band of 5 px around the symbol, where the wash can be probed without
    // touching the ink.
    for (StyledButton* label : {idle, hovered})
        label->setContentsMargins(5, 5, 5, 5);
    show();
    hover(hovered);
    const QImage image = capture(QStringLiteral("menu-hover-wash"));
    EXPECT_COLOR_NEAR(at(image, idle, QPointF(2, 2)), page());
    // Taken half way down the left edge, clear of the corners where the wash may be rounded off.
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(2, hovered->height() / 2.0)), over(Theme::washStrong().resolved(), page()));
}

// The two tiers carry the fills of the primary and secondary buttons, lime and surface, so that a
// menu can stand beside them.
TEST_P(Gallery, MenuButtonChrome) {
    auto* primary = add(QStringLiteral("Primary"), new StyledButton(ButtonStyle::menuChrome(MenuChromeTier::primary), QStringLiteral("New")));
    auto* secondary = add(QStringLiteral("Secondary"), new StyledButton(ButtonStyle::menuChrome(MenuChromeTier::secondary), QStringLiteral("Sort")));
    auto* hovered = add(QStringLiteral("Secondary, hovered"), new StyledButton(ButtonStyle::menuChrome(MenuChromeTier::secondary), QStringLiteral("Sort")));
    auto* disabled = add(QStringLiteral("Primary, disabled"), new StyledButton(ButtonStyle::menuChrome(MenuChromeTier::primary), QStringLiteral("New")));
    disabled->setEnabled(false);
    show();
    hover(hovered);
    const QImage image = capture(QStringLiteral("menu-button-chrome"));
    EXPECT_COLOR_NEAR(at(image, primary, QPointF(10, 4)), Theme::accentLime().resolved());
    EXPECT_COLOR_NEAR(at(image, secondary, QPointF(10, 4)), Theme::surface().resolved());
    // The secondary tier's hover is the strong wash over its surface, as on the secondary button.
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(10, 4)), over(Theme::washStrong().resolved(), Theme::surface().resolved()));
    // A menu label does not dim when disabled.
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(10, 4)), Theme::accentLime().resolved());
}

TEST_P(Gallery, CloseButton) {
    auto* close = add(QStringLiteral("Close"), new CloseButton());
    auto* disabled = add(QStringLiteral("Disabled"), new CloseButton());
    disabled->setEnabled(false);
    show();
    const QImage image = capture(QStringLiteral("close-button"));
    // The square behind the cross. The expected colour of the cross is laid over this and not over
    // the page, because that is what lies beneath it.
    const QColor background = over(Theme::washStrong().resolved(), page());
    EXPECT_COLOR_NEAR(at(image, close, QPointF(3, 15)), background);
    // The cross meets at the centre, in primary text colour.
    EXPECT_INK_NEAR(strongestInk(image, close, QRect(13, 13, 4, 4), background), over(Theme::textPrimary().resolved(), background));
    // Fades from the wash alone, with the page as what shows through; starting from `background`
    // would count the page twice.
    EXPECT_COLOR_NEAR(at(image, disabled, QPointF(3, 15)), faded(Theme::washStrong().resolved(), 0.4, page()));
}

TEST_P(Gallery, RowBackground) {
    auto* selected = add(QStringLiteral("Selected"), new Row(QStringLiteral("Roadmap.md"), true, false));
    auto* both = add(QStringLiteral("Selected, hovered"), new Row(QStringLiteral("Roadmap.md"), true, true));
    auto* hovered = add(QStringLiteral("Hovered"), new Row(QStringLiteral("Notes.md"), false, true));
    auto* none = add(QStringLiteral("Neither"), new Row(QStringLiteral("Ideas.md"), false, false));
    show();
    const QImage image = capture(QStringLiteral("row-background"));
    const QColor strong = over(Theme::washStrong().resolved(), page());
    EXPECT_COLOR_NEAR(at(image, selected, QPointF(4, 14)), strong);
    // Selection wins over hover: a row that is both must look just like a selected one and not get
    // the two washes on top of each other.
    EXPECT_COLOR_NEAR(at(image, both, QPointF(4, 14)), strong);
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(4, 14)), over(Theme::wash().resolved(), page()));
    EXPECT_COLOR_NEAR(at(image, none, QPointF(4, 14)), page());
}

TEST_P(Gallery, ColumnHeaderDot) {
    std::vector<std::pair<ColumnHeaderDot*, ColumnType>> dots;
    // The list's type is deduced from the entry that names std::pair; the other braces are
    // converted to it, so one entry has to keep the name.
    for (auto [name, type] : {std::pair{"Inbox", ColumnType::identified}, {"This Week", ColumnType::standard},
                              {"Review", ColumnType::review}, {"Done", ColumnType::done}})
        dots.emplace_back(add(QString::fromLatin1(name), new ColumnHeaderDot(type)), type);
    show();
    const QImage image = capture(QStringLiteral("column-header-dot"));
    for (const auto& [dot, type] : dots) {
        // Only the done column has a colour of its own. The other three types share the tertiary
        // text colour, which is laid over the page first.
        const QColor expected = type == ColumnType::done ? Theme::emerald().resolved()
                                                         : over(Theme::textTertiary().resolved(), page());
        EXPECT_COLOR_NEAR(at(image, dot, QPointF(3, 3)), expected);
    }
}

TEST_P(Gallery, DoneCheckbox) {
    auto* done = add(QStringLiteral("Done"), new DoneCheckbox(true, false, true));
    auto* ring = add(QStringLiteral("Open, card hovered"), new DoneCheckbox(false, true, true));
    auto* empty = add(QStringLiteral("Open"), new DoneCheckbox(false, false, true));
    show();
    const QImage image = capture(QStringLiteral("done-checkbox"));
    // The circle is 14 px across about (14, 14), so it reaches from 7 to 21. (14, 9) is on the
    // disc above the mark, and (7, 14) below is the ring's left edge.
    EXPECT_COLOR_NEAR(at(image, done, QPointF(14, 9)), Theme::emerald().resolved());
    // The white check mark crosses the disc.
    EXPECT_INK_NEAR(strongestInk(image, done, QRect(8, 8, 12, 12), Theme::emerald().resolved()), QColor(Qt::white));
    // The ring: 1.5 pt of a control's outline inside the 14 pt circle, which
    // stands out 3:1 as drawn.
    EXPECT_GE(Theme::contrastRatio(at(image, ring, QPointF(7, 14)), page()), 3.0)
        << at(image, ring, QPointF(7, 14)).name().toStdString();
    // The ring's middle must stay clear; a filled circle would fail here.
    EXPECT_COLOR_NEAR(at(image, ring, QPointF(14, 14)), page());
    // An open box on a card without hover draws nothing. The search covers the whole 28 by 28 px,
    // so even the pixel furthest from the page has to match it.
    EXPECT_INK_NEAR(strongestInk(image, empty, QRect(0, 0, 28, 28), page()), page());
}

TEST_P(Gallery, DueDateChip) {
    // Weekday names follow the default locale. Fixing it keeps the "Fri" checked below from
    // depending on the computer.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Wednesday 11 March 2026, noon, in the test's UTC.
    const double now = double(QDateTime(QDate(2026, 3, 11), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch());
    // Set before the chips are made, so that they all count from the same day. TearDown() removes
    // it again.
    Clock::setSourceForTesting([now] { return now; });
    auto* yesterday = add(QStringLiteral("Yesterday"), new DueDateChip(QStringLiteral("2026-03-10")));
    // This one and "Next year" are only for the picture, to show how dates further off are
    // written.
    add(QStringLiteral("Long overdue"), new DueDateChip(QStringLiteral("2026-03-02")));
    auto* today = add(QStringLiteral("Today"), new DueDateChip(QStringLiteral("2026-03-11")));
    auto* soon = add(QStringLiteral("This week"), new DueDateChip(QStringLiteral("2026-03-13")));
    auto* later = add(QStringLiteral("Later"), new DueDateChip(QStringLiteral("2026-04-02")));
    add(QStringLiteral("Next year"), new DueDateChip(QStringLiteral("2027-01-15")));
    show();
    const QImage image = capture(QStringLiteral("due-date-chip"));
    EXPECT_EQ(yesterday->accessibleName(), QStringLiteral("Due: Yesterday"));
    // Two days after Wednesday the 11th is Friday the 13th, close enough to be given by its
    // weekday.
    EXPECT_EQ(soon->model()->label, QStringLiteral("Fri"));
    EXPECT_COLOR_NEAR(at(image, today, QPointF(2, today->height() / 2.0)), Theme::dueUrgentTone().background.resolved());
    // The tone follows the distance: two days ahead takes the soon tone, while 2 April, 22 days
    // ahead, takes the later one.
    EXPECT_COLOR_NEAR(at(image, soon, QPointF(2, soon->height() / 2.0)), Theme::dueSoonTone().background.resolved());
    EXPECT_COLOR_NEAR(at(image, later, QPointF(2, later->height() / 2.0)), Theme::dueLaterTone().background.resolved());
    // The warning triangle leads an overdue chip, in the tone's foreground.
    const QColor urgent = Theme::dueUrgentTone().background.resolved();
    EXPECT_INK_NEAR(strongestInk(image, yesterday, QRect(7, 3, 10, 10), urgent), Theme::dueUrgentTone().foreground.resolved());
    // Today counts as urgent as well, so the same area at its head must hold the same foreground
    // colour.
    EXPECT_INK_NEAR(strongestInk(image, today, QRect(7, 3, 10, 10), urgent), Theme::dueUrgentTone().foreground.resolved());
}

TEST_P(Gallery, PriorityDot) {
    std::vector<std::pair<PriorityDot*, std::optional<Priority>>> dots;
    for (auto [name, priority] : {std::pair<const char*, std::optional<Priority>>{"High", Priority::high},
                                  {"Medium", Priority::medium}, {"Low", Priority::low}, {"None", std::nullopt}})
        dots.emplace_back(add(QString::fromLatin1(name), new PriorityDot(priority)), priority);
    show();
    const QImage image = capture(QStringLiteral("priority-dot"));
    for (const auto& [dot, priority] : dots) {
        // Without a priority nothing fills the middle and the page shows. The test on `priority`
        // comes first, so the result of fill() is dereferenced only for a set one.
        const QColor expected = priority ? PriorityDotModel::fill(priority)->resolved() : page();
        EXPECT_COLOR_NEAR(at(image, dot, QPointF(14, 14)), expected);
    }
    // The unset priority's dashed ring stands out 3:1 as drawn; so do the
    // set priorities' dots.
    const QColor ring = strongestInk(image, dots[3].first, QRect(10, 10, 8, 8), page());
    // Entry 3 is the unset priority, last in the list above. Its ring is dashed, so it was
    // searched for in an 8 by 8 px area; a single point could fall into a gap.
    EXPECT_GE(Theme::contrastRatio(ring, page()), 3.0) << ring.name().toStdString();
    // Entries 0 to 2 are high, medium and low, whose solid middle can be probed directly.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(Theme::contrastRatio(at(image, dots[size_t(i)].first, QPointF(14, 14)), page()), 3.0) << i;
}

TEST_P(Gallery, PropertyButton) {
    auto makeLabel = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    // A function instead of a widget: each call makes a new picker, so the three buttons can share
    // it without sharing a child.
    auto makePicker = [] {
        auto* picker = new QWidget();
        auto* layout = new QHBoxLayout(picker);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Today")));
        layout->addWidget(new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Tomorrow")));
        return picker;
    };
    auto* idle = add(QStringLiteral("Due date"), new PropertyButton(makeLabel(QStringLiteral("Mar 14")), makePicker));
    auto* hovered = add(QStringLiteral("Hovered"), new PropertyButton(makeLabel(QStringLiteral("Add tags")), makePicker));
    auto* empty = add(QStringLiteral("Empty label"), new PropertyButton(makeLabel(QString()), makePicker));
    show();
    hover(hovered);
    const QImage image = capture(QStringLiteral("property-button"));
    // An empty label must not let the button collapse; 24 px is the least it may shrink to.
    EXPECT_GE(empty->height(), 24);
    EXPECT_COLOR_NEAR(at(image, idle, QPointF(3, idle->height() / 2.0)), page());
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(3, hovered->height() / 2.0)), over(Theme::washStrong().resolved(), page()));
    // The area stays 8 px from the sides and 4 px from top and bottom, which keeps the search on
    // the label.
    EXPECT_INK_NEAR(strongestInk(image, idle, QRect(8, 4, idle->width() - 16, idle->height() - 8), page()),
                      over(Theme::textPrimary().resolved(), page()));

    // The open popover: a surface panel below the button.
    idle->presentation()->setValue(true);
    // The popover must exist as soon as the value is set; only its arrival on the screen is waited
    // for.
    ASSERT_TRUE(idle->popover());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(idle->popover()));
    test::spin(20);
    QImage popover = idle->popover()->grab().toImage();
    // The popover is a window of its own and its grab may have see-through parts. Painted onto an
    // image without alpha, filled with the page colour, its pixels can be compared and saved as
    // they would be seen.
    QImage onPage(popover.size(), QImage::Format_RGB32);
    onPage.fill(page());
    // The painter is a temporary that ends with this statement, so the image is free to be saved
    // on the next line.
    QPainter(&onPage).drawImage(0, 0, popover);
    save(onPage, QStringLiteral("property-button-popover"));
    EXPECT_COLOR_NEAR(onPage.pixelColor(6, onPage.height() - 6), Theme::surface().resolved());
    // Closes the popover through the same binding that opened it.
    idle->presentation()->setValue(false);
}

TEST_P(Gallery, KeyHintChip) {
    auto* search = add(QStringLiteral("Search"), new KeyHintChip(QStringLiteral("⌘K")));
    auto* newFile = add(QStringLiteral("New file"), new KeyHintChip(QStringLiteral("⇧⌘N")));
    show();
    const QImage image = capture(QStringLiteral("key-hint-chip"));
    // The chip is given Mac key signs and shows the names used on this desktop: ⌘ is written as
    // Ctrl.
    EXPECT_EQ(search->shownText(), QStringLiteral("Ctrl+K"));
    // The order changes as well: ⇧ comes first in the sign form, yet Ctrl is written before Shift.
    EXPECT_EQ(newFile->shownText(), QStringLiteral("Ctrl+Shift+N"));
    const QColor chip = over(Theme::wash().withOpacity(0.5).resolved(), page());
    // x 1.5 is between the chip's edge and its text, which is searched from x 4.
    EXPECT_COLOR_NEAR(at(image, search, QPointF(1.5, search->height() / 2.0)), chip);
    // Tertiary text over the chip, with slack for thin monospaced strokes.
    EXPECT_COLOR_WITHIN(strongestInk(image, newFile, QRect(4, 2, newFile->width() - 8, newFile->height() - 4), chip),
                        over(Theme::textTertiary().resolved(), chip), 12);
}

TEST_P(Gallery, VantleGlyphMark) {
    add(QStringLiteral("24 pt"), new VantleGlyphMark(24, Theme::accentText()));
    auto* large = add(QStringLiteral("48 pt"), new VantleGlyphMark(48, Theme::accentText()));
    add(QStringLiteral("96 pt"), new VantleGlyphMark(96, Theme::ink()));
    show();
    const QImage image = capture(QStringLiteral("vantle-glyph-mark"));
    // The sole's bottom line runs along grid y 18: 36 px down at 48 pt.
    EXPECT_COLOR_NEAR(at(image, large, QPointF(24, 36)), Theme::accentText().resolved());
    // 18 grid units make 36 px, so a unit is 2 px here and y 44 is grid y 22. That is below the
    // sole's line, where nothing may be drawn.
    EXPECT_COLOR_NEAR(at(image, large, QPointF(24, 44)), page());
}

TEST_P(Gallery, VantleSpinner) {
    auto* spinner = add(QStringLiteral("Spinning"), new VantleSpinner(40, Theme::accentText()));
    show();
    // Gives the animation time to run, so that the angle checked below has left 0.
    test::spin(150);
    const QImage image = capture(QStringLiteral("vantle-spinner"));
    EXPECT_TRUE(spinner->isRotating());
    EXPECT_GT(spinner->angle(), 0);
    // Where the strokes are depends on the angle at the capture, so pixels in the ink colour are
    // counted instead of probing one point. More than 40 of the 1600, or 2.5 %, must be within 4
    // of it.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            inked += test::near(at(image, spinner, QPointF(x, y)), Theme::accentText().resolved(), 4);
    EXPECT_GT(inked, 40);
}

TEST_P(Gallery, VantleMenuBarIcon) {
    auto* icon = add(QStringLiteral("22 pt"), new MenuBarIconView(22));
    add(QStringLiteral("44 pt"), new MenuBarIconView(44));
    show();
    const QImage image = capture(QStringLiteral("vantle-menu-bar-icon"));
    // x 11 is the middle of the 22 px icon. The point at y 16 is on the drawing and the one at y 2
    // above it, which proves that the icon has no ground of its own.
    EXPECT_COLOR_NEAR(at(image, icon, QPointF(11, 16)), over(Theme::textPrimary().resolved(), page()));
    EXPECT_COLOR_NEAR(at(image, icon, QPointF(11, 2)), page());
}

// The name doubles as the id, so tags made with the same name have the same id. The colour text is
// passed on unchecked, which lets a case hand in one that cannot be read.
Tag galleryTag(const QString& name, const QString& color) {
    Tag tag;
    tag.id = name;
    tag.name = name;
    tag.color = color;
    return tag;
}

TEST_P(Gallery, TagChips) {
    // Two tag chips and an overflow chip share this widget, since add() takes one widget for each
    // row.
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* bug = new TagChip(galleryTag(QStringLiteral("bug"), QStringLiteral("#ef4444")), TagChip::Size::micro);
    layout->addWidget(bug);
    layout->addWidget(new TagChip(galleryTag(QStringLiteral("design-review-for-launch"), QStringLiteral("#8b5cf6")), TagChip::Size::micro));
    auto* overflow = new OverflowChip(3);
    layout->addWidget(overflow);
    add(QStringLiteral("Micro, with overflow"), row);
    // The empty callback at the end is what asks for a remove button; it does nothing, as no case
    // clicks it.
    auto* removable = add(QStringLiteral("Micro, removable"),
                          new TagChip(galleryTag(QStringLiteral("urgent"), QStringLiteral("#f59e0b")), TagChip::Size::micro, [] {}));
    auto* unparsable = add(QStringLiteral("Unreadable colour"),
                           new TagChip(galleryTag(QStringLiteral("mystery"), QStringLiteral("no colour")), TagChip::Size::micro));
    auto* compact = add(QStringLiteral("Compact"),
                        new TagChip(galleryTag(QStringLiteral("research"), QStringLiteral("#10b981")), TagChip::Size::compact, [] {}));
    auto* hovered = add(QStringLiteral("Compact, hovered"),
                        new TagChip(galleryTag(QStringLiteral("research"), QStringLiteral("#10b981")), TagChip::Size::compact, [] {}));
    add(QStringLiteral("Overflow, large count"), new OverflowChip(1234));
    show();
    // Enters the chip by hand and then waits for the full hover colour, as hover() does for
    // buttons.
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    QApplication::sendEvent(hovered, &enter);
    ASSERT_TRUE(test::waitUntil([&] { return hovered->hoverProgress() >= 1.0; }, 1000));
    const QImage image = capture(QStringLiteral("tag-chips"));

    const QColor red = TagChip::tagColor(QStringLiteral("#ef4444"));
    QColor tint = red;
    tint.setAlphaF(0.2f);
    // Micro: the tag colour at 20 % behind, the dot in full colour.
    EXPECT_COLOR_NEAR(at(image, bug, QPointF(bug->width() - 3, bug->height() / 2.0)), over(tint, page()));
    // 7 px lead to the dot's left edge and 3 more to its middle.
    EXPECT_COLOR_NEAR(at(image, bug, QPointF(7 + 3, bug->height() / 2.0)), red);
    // In the micro size the remove button is fully visible although the chip was never hovered.
    EXPECT_EQ(removable->removeButton()->visibility(), 1.0);
    // An unreadable colour draws black.
    EXPECT_COLOR_NEAR(at(image, unparsable, QPointF(7 + 3, unparsable->height() / 2.0)), QColor(Qt::black));
    // Compact: clear until hovered, then the strong wash; the dot gives way.
    EXPECT_COLOR_NEAR(at(image, compact, QPointF(2, compact->height() / 2.0)), page());
    EXPECT_COLOR_NEAR(at(image, hovered, QPointF(2, hovered->height() / 2.0)), over(Theme::washStrong().resolved(), page()));
    // The compact size has its dot's middle at 8 + 7 = 15 px. The chip is not hovered, so the dot
    // is still there.
    EXPECT_COLOR_NEAR(at(image, compact, QPointF(8 + 7, compact->height() / 2.0)), TagChip::tagColor(QStringLiteral("#10b981")));
    // The name reads in the contrast-walked colour.
    const QColor nameInk = TagChip::textColor(QStringLiteral("#10b981"), GetParam());
    // Searches the name's label alone; over the whole chip the dot could be taken for the ink. The
    // page is the background because an idle compact chip has no fill.
    EXPECT_INK_NEAR(strongestInk(image, compact->nameLabel(), compact->nameLabel()->rect(), page()), nameInk);
    EXPECT_COLOR_NEAR(at(image, overflow, QPointF(2, overflow->height() / 2.0)),
                      over(Theme::wash().withOpacity(0.5).resolved(), page()));
}

TEST_P(Gallery, SectionPicker) {
    // The first text of an item is its key: it names the selected section and finds a segment
    // again below.
    const QList<SectionPickerItem> items{
        {QStringLiteral("board"), QStringLiteral("checkmark"), QStringLiteral("Board"), QStringLiteral("Board")},
        {QStringLiteral("files"), QStringLiteral("plus"), QStringLiteral("Files"), QStringLiteral("Files")},
    };
    auto* picker = add(QStringLiteral("Board selected"), new SectionPickerView(items, QStringLiteral("board")));
    show();
    const QImage image = capture(QStringLiteral("section-picker"));
    // The container is ink at 3.5 % over the page. The selected segment covers it with the surface
    // colour, and the other lets it show.
    const QColor container = over(Theme::ink().withOpacity(0.035).resolved(), page());
    SectionPickerSegment* board = picker->segment(QStringLiteral("board"));
    SectionPickerSegment* files = picker->segment(QStringLiteral("files"));
    EXPECT_COLOR_NEAR(at(image, board, QPointF(3, 14)), Theme::surface().resolved());
    EXPECT_COLOR_NEAR(at(image, files, QPointF(3, 14)), container);
    // Starts at x 30 to pass over the symbol and ends 10 px before the right edge, since 30 +
    // width - 40 = width - 10. Only the title is left to find.
    EXPECT_INK_NEAR(strongestInk(image, board, QRect(30, 6, board->width() - 40, 16), Theme::surface().resolved()),
                    over(Theme::textPrimary().resolved(), Theme::surface().resolved()));
    EXPECT_INK_NEAR(strongestInk(image, files, QRect(30, 6, files->width() - 40, 16), container),
                    over(Theme::textSecondary().resolved(), container));
}

TEST_P(Gallery, CardEffects) {
    // The card turns by 2 degrees and so reaches past its label's own rect; the larger host gives
    // it room on each side.
    auto* stickyHost = new QWidget();
    stickyHost->setFixedSize(220, 110);
    auto* sticky = new QLabel(QStringLiteral("Drop a folder here"), stickyHost);
    sticky->setTextFormat(Qt::PlainText);
    sticky->setAlignment(Qt::AlignCenter);
    sticky->setGeometry(20, 10, 170, 80);
    colorLabel(sticky, Theme::onAccent());
    // The label takes ownership of the effect, so it is not deleted here.
    sticky->setGraphicsEffect(new StickyCardModifier(-2, 14, Theme::peach()));
    add(QStringLiteral("Sticky card, -2°"), stickyHost);

    auto* glowHost = new QWidget();
    // The host leaves 70 px beside the label and 45 px above and below it (70 + 120 + 70 = 260, 45
    // + 60 + 45 = 150), more than the glow's spread of 28.
    glowHost->setFixedSize(260, 150);
    auto* glowing = new QLabel(QStringLiteral("Floating card"), glowHost);
    glowing->setTextFormat(Qt::PlainText);
    glowing->setAlignment(Qt::AlignCenter);
    glowing->setGeometry(70, 45, 120, 60);
    glowing->setGraphicsEffect(new GlowCardModifier(28));
    add(QStringLiteral("Glow, spread 28"), glowHost);

    auto* scan = add(QStringLiteral("Rainbow ring"), new StyledButton(ButtonStyle::secondary(), QStringLiteral("Scanning meetings…")));
    // The ring takes its control's own shape, as the scan button's does.
    auto* ring = new RainbowRing(scan, RainbowRing::Shape::roundedRect, 2, ButtonStyle::kCornerRadius);
    show();
    // The button has its final size only once show() has laid out the window, so the ring is
    // fitted after that and before the capture.
    ring->setGeometry(scan->rect());
    const QImage image = capture(QStringLiteral("card-effects"));
    EXPECT_COLOR_NEAR(at(image, sticky, QPointF(20, 40)), Theme::peach().resolved());
    EXPECT_COLOR_NEAR(at(image, sticky, QPointF(85, 78.5)), Theme::ink().resolved()); // the outline at the bottom
    EXPECT_COLOR_WITHIN(at(image, glowing, QPointF(4, 30)), Theme::surface().resolved(), 6);
    // The ring sits on the control's edge; the control's fill is inside.
    EXPECT_FALSE(test::near(at(image, scan, QPointF(scan->width() / 2.0, 0.5)), Theme::surface().resolved(), 10));
    // 8 px above the middle, to read the fill and not the letters of the label.
    EXPECT_COLOR_NEAR(at(image, scan, QPointF(scan->width() / 2.0, scan->height() / 2.0 - 8)), Theme::surface().resolved());
    // Nothing of the control shows outside the ring at its four corners.
    const QPainterPath outer = QPainterPathStroker(QPen(Qt::black, 2.0)).createStroke(ring->outline()).united(ring->outline());
    // Read from the picture, 6 px to the left of the button, so the corners are compared with what
    // really lies beside it.
    const QColor pageColor = at(image, scan, QPointF(-6, scan->height() / 2.0));
    // Each entry is the top left of an 8 by 8 px square in one corner of the button. `outer` joins
    // the ring's stroke with the area inside it, because a stroke alone would leave the middle
    // open.
    for (const QPointF corner : {QPointF(0, 0), QPointF(scan->width() - 8, 0), QPointF(0, scan->height() - 8),
                                 QPointF(scan->width() - 8, scan->height() - 8)}) {
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                // Half a pixel is added to reach the pixel's centre.
                const QPointF p = corner + QPointF(dx + 0.5, dy + 0.5);
                // Skips a pixel when the 3 by 3 px square about it touches the ring or its inside.
                // That leaves out the softened edge pixels, so the ones still tested are clearly
                // outside.
                if (outer.intersects(QRectF(p - QPointF(1.5, 1.5), QSizeF(3, 3))))
                    continue;
                EXPECT_COLOR_WITHIN(at(image, scan, p), pageColor, 8) << p.x() << "," << p.y();
            }
    }
}

// A window-sized scene behind the overlays: a column of cards.
QWidget* sceneContent(QWidget* window) {
    // The layout and the cards belong to the window, so they go with it.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    for (const char* title : {"Write the launch notes", "Review the sync queue", "Plan the files screen"}) {
        auto* card = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::large), QString::fromUtf8(title));
        layout->addWidget(card);
    }
    // Takes the height left over, so the cards keep their own height at the top.
    layout->addStretch();
    return window;
}

TEST_P(Gallery, BlurModal) {
    // The overlay covers a whole window, so it gets one of its own instead of the gallery's.
    Backdrop window;
    window.resize(560, 400);
    sceneContent(&window);
    // Declared before the modal, which is given its address, so that it is destroyed after it.
    BoolBinding presented;
    BlurModalModifier modal(&window, &presented, [] {
        auto* label = new QLabel(QStringLiteral("Turn on sync to keep this board on every computer."));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedWidth(300);
        return label;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    presented.setValue(true);
    // The card moves in, so the picture waits until it has all but arrived. 0.999 also accepts a
    // progress that stops just short of 1.
    ASSERT_TRUE(test::waitUntil([&] { return modal.overlay()->cardProgress() >= 0.999; }, 3000));
    test::spin(30);
    const QImage image = window.grab().toImage();
    save(image, QStringLiteral("blur-modal"));
    const QRect card = modal.overlay()->cardGeometry();
    // The label is fixed at 300 px, so the card adds 64 px in width around it.
    EXPECT_EQ(card.width(), 364);
    EXPECT_COLOR_WITHIN(image.pixelColor(card.left() + 6, card.center().y()), Theme::surface().resolved(), 6);
    // The close button's wash square in the top right corner.
    CloseButton* close = modal.closeButton();
    ASSERT_NE(close, nullptr);
    // 12 px left of the button's middle, which is on the square and off the cross; the wash now
    // lies over the card's surface, not over the page.
    EXPECT_COLOR_WITHIN(image.pixelColor(close->mapTo(&window, QPoint(close->width() / 2 - 12, close->height() / 2))),
                        over(Theme::washStrong().resolved(), Theme::surface().resolved()), 6);
}

TEST_P(Gallery, ConfirmOverlay) {
    // Each kind gets a window, a store and an overlay of its own, so nothing of the first question
    // is left when the second is drawn.
    for (bool destructive : {true, false}) {
        Backdrop window;
        window.resize(560, 400);
        sceneContent(&window);
        // The overlay works on this store, so the store is declared first and outlives it.
        BoardStore store(true, BoardStoreServices{});
        ConfirmOverlay overlay(&window, store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ConfirmRequest request;
        // The words of two real questions: a folder to the Trash, a rename into a taken tag name.
        request.title = destructive ? QStringLiteral("Move “archive” to Trash?")
                                    : QStringLiteral("A tag named ‘design’ already exists");
        request.message = destructive ? QStringLiteral("The folder and every file in it go to the Trash.")
                                      : QStringLiteral("Merging will reassign every card using ‘ux’ to ‘design’, "
                                                       "then delete ‘ux’.");
        request.confirmLabel = destructive ? QStringLiteral("Move to Trash") : QStringLiteral("Merge");
        request.isDestructive = destructive;
        // The question goes to the store and not to the overlay, which has to notice it and show
        // itself.
        store.setConfirmRequest(request);
        // The card and the backdrop have separate progress. Both must be done, or the picture
        // could catch one of them half way.
        ASSERT_TRUE(test::waitUntil([&] { return overlay.cardProgress() >= 0.999 && overlay.backdropProgress() >= 0.999; }, 3000));
        test::spin(30);
        const QImage image = window.grab().toImage();
        save(image, destructive ? QStringLiteral("confirm-overlay-destructive") : QStringLiteral("confirm-overlay-merge"));
        QAbstractButton* confirm = overlay.confirmButton();
        // A destructive question has the danger fill with white words; any other has the lime and
        // on-accent colours of a primary button.
        const QColor fill = destructive ? Theme::dangerFill().resolved() : Theme::accentLime().resolved();
        const QColor label = destructive ? QColor(Qt::white) : Theme::onAccent().resolved();
        // 4 px in from the left is on the fill and ahead of the label, whose search starts at x
        // 10.
        EXPECT_COLOR_NEAR(image.pixelColor(confirm->mapTo(&window, QPoint(4, confirm->height() / 2))), fill);
        EXPECT_INK_NEAR(strongestInkIn(image, &window, confirm, QRect(10, 4, confirm->width() - 20, confirm->height() - 8), fill), label);
        // Cancel is the compact secondary button on the card.
        QAbstractButton* cancel = overlay.cancelButton();
        EXPECT_COLOR_WITHIN(image.pixelColor(cancel->mapTo(&window, QPoint(6, cancel->height() / 2))),
                            Theme::surface().resolved(), 4);
    }
}

TEST_P(Gallery, ToastOverlay) {
    const std::pair<const char*, ToastMessage::ToastType> kinds[] = {
        {"success", ToastMessage::ToastType::success},
        {"error", ToastMessage::ToastType::error},
        {"info", ToastMessage::ToastType::info},
    };
    // Messages the program shows: a capture saved, a rename refused, a scan that found nothing.
    const char* texts[] = {"Saved to notes/2026-03-11-standup.md", "Names can't contain '/'. Use Move to instead.",
                           "No new tasks found"};
    // Steps through `texts` alongside `kinds`, so the two tables must keep the same order and
    // length.
    int i = 0;
    for (const auto& [name, type] : kinds) {
        Backdrop window;
        window.resize(560, 260);
        sceneContent(&window);
        BoardStore store(true, BoardStoreServices{});
        ToastOverlay overlay(&window, store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        store.showToast(QString::fromUtf8(texts[i++]), type);
        // currentView() can still be null while the toast is on its way, so it is tested before
        // its transition is read.
        ASSERT_TRUE(test::waitUntil([&] {
            return overlay.currentView() && overlay.currentView()->transition()->progress() >= 0.999;
        }, 3000));
        test::spin(30);
        const QImage image = window.grab().toImage();
        save(image, QStringLiteral("toast-") + QString::fromLatin1(name));
        ToastView* view = overlay.currentView();
        // The probe is placed by the capsule and not by the view's own rect: at its middle and 2
        // px below its top edge, above the words.
        const QRect capsule = view->capsuleRect();
        // The expected colours come from ToastView itself, so this checks that a toast is drawn in
        // the colours declared for its type, not which colours those are.
        const QColor fill = ToastView::fillColor(type);
        EXPECT_COLOR_NEAR(image.pixelColor(view->mapTo(&window, QPoint(capsule.center().x(), capsule.top() + 2))), fill);
        EXPECT_INK_NEAR(strongestInkIn(image, &window, view->messageLabel(), view->messageLabel()->rect(), fill),
                        ToastView::foregroundColor(type));
    }
}

TEST_P(Gallery, MoveToMenu) {
    // Builds one folder with its children; all of them share the same root path.
    const auto node = [](const QString& path, const QString& name, QList<DestinationFolder> children = {}) {
        return DestinationFolder{path, name, false, QStringLiteral("/home/me/Notes"), std::move(children)};
    };
    DestinationFolder notes = node(QStringLiteral("/home/me/Notes"), QStringLiteral("Notes"),
                                   {node(QStringLiteral("/home/me/Notes/archive"), QStringLiteral("archive")),
                                    node(QStringLiteral("/home/me/Notes/projects"), QStringLiteral("projects")),
                                    node(QStringLiteral("/home/me/Notes/R&D"), QStringLiteral("R&D"))});
    // Set afterwards, because node() makes every folder alike.
    notes.isRoot = true;
    FileEntry entry;
    entry.folderPath = QStringLiteral("/home/me/Notes");
    // The file already lies in "projects", which decides what the menu may offer below.
    entry.relativePath = QStringLiteral("projects/plan.md");
    QMenu menu;
    QMenu* moveTo = MoveToMenuItem::addTo(&menu, entry, {notes}, [](const FileEntry&, const QString&) {});
    ASSERT_NE(moveTo, nullptr);
    // The first action of the "move to" menu holds the submenu of the only root folder given.
    QMenu* notesMenu = moveTo->actions().at(0)->menu();
    // popup() returns at once; exec() would block until someone closed the menu.
    notesMenu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notesMenu));
    test::spin(20);
    const QImage image = notesMenu->grab().toImage();
    save(image, QStringLiteral("move-to-menu"));
    // Separators have no text worth comparing, so each is written as "-" to keep its place in the
    // list.
    QStringList shown;
    for (QAction* action : notesMenu->actions())
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The root comes first, as a target of its own, and then its folders. "projects" is missing
    // because the file is already there. R&D needs the doubled sign, since a single & in a menu
    // text marks the shortcut letter and would not be shown.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("In \"Notes\""), QStringLiteral("-"), QStringLiteral("archive"),
                                  QStringLiteral("R&&D")}));
    // The menu's colours are the desktop style's own; the names are drawn.
    EXPECT_FALSE(image.isNull());
    notesMenu->close();
}

// Runs each TEST_P above twice, once light and once dark. The lambda puts the scheme at the end of
// the name, as in Appearances/Gallery.PrimaryButton/dark, which can be used to run one of them
// alone.
INSTANTIATE_TEST_SUITE_P(Appearances, Gallery, ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return schemeName(info.param).toStdString(); });

} // namespace
