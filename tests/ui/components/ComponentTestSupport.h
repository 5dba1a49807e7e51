#pragma once

#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

#include <cmath>
#include <ostream>
#include <string>

namespace vantle {
// Readable test names for appearance parameters.
inline void PrintTo(ColorScheme scheme, std::ostream* os) { *os << (scheme == ColorScheme::dark ? "dark" : "light"); }
} // namespace vantle

namespace vantle::test {

// A window background in the theme's page colour, as screens have.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::appBackground().resolved()); }
};

// `top` drawn over `bottom` (straight alpha).
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

// `color` at `opacity` over `bottom`.
inline QColor faded(const QColor& color, double opacity, const QColor& bottom) {
    QColor top = color;
    top.setAlphaF(float(color.alphaF() * opacity));
    return over(top, bottom);
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(const QColor& c) { return c.name().toStdString(); }

// The colour a label draws its text in: its palette's colour of the role it
// paints with, which it takes from its parent unless it was given one (a
// button's text role, a list's text role).
inline QColor shownTextColor(const QLabel* label) {
    const QPalette::ColorGroup group = label->isEnabled() ? QPalette::Active : QPalette::Disabled;
    return label->palette().color(group, label->foregroundRole());
}

// What makes `field` (inside `root`, which is grabbed) not a text field in
// the rounded-border style: filled with the surface colour with a hairline
// edge, its corners rounded off so that what lies behind shows there. Empty
// when it is one.
inline QStringList roundedFieldFaults(QWidget* field, QWidget* root) {
    QStringList faults;
    const QImage image = root->grab().toImage();
    const auto at = [&](int x, int y) { return image.pixelColor(field->mapTo(root, QPoint(x, y))); };
    const QColor surface = Theme::surface().resolved();
    const QColor inside = at(4, field->height() / 2);
    if (!near(inside, surface, 2))
        faults << "filled " + inside.name();
    const QColor edge = at(field->width() / 2, 0);
    if (near(edge, surface, 2))
        faults << "no edge";
    // What lies beside the field lies in its corner too.
    const QColor behind = at(-3, field->height() / 2);
    if (!near(at(0, 0), behind, 10))
        faults << "square corner " + at(0, 0).name() + " beside " + behind.name();
    return faults;
}

// The pixel of `area` in `image` farthest from `background`: the solid core
// of the text drawn there.
inline QColor inkIn(const QImage& image, const QRect& area, const QColor& background) {
    QColor ink = background;
    int farthest = -1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > farthest) {
                farthest = d;
                ink = c;
            }
        }
    }
    return ink;
}

// The pixel of `image` (a grab of `root`) at `local` inside `widget`.
inline QColor pixelAt(const QImage& image, const QWidget* root, const QWidget* widget, QPointF local) {
    const QPoint p = widget->mapTo(root, local.toPoint());
    return image.pixelColor(p);
}

// Appearance and fonts as the program sets them up.
inline void setUpLook(ColorScheme scheme = ColorScheme::dark) {
    Fonts::installApplicationFont();
    Appearance::shared().setScheme(scheme);
}

// What a tooltip of `tip` over `widget` shows, read from the label Qt shows
// it in as a screen reader reads it.
inline QString shownToolTip(const QString& tip, QWidget* widget) {
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), tip, widget);
    QString shown = QStringLiteral("(no tooltip)");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(top);
        if (label && label->objectName() == QLatin1String("qtooltip_label") && label->isVisible())
            shown = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    }
    QToolTip::hideText();
    return shown;
}

} // namespace vantle::test

#define EXPECT_COLOR_WITHIN(actual, expected, tolerance)                                                               \
    EXPECT_TRUE(::vantle::test::near((actual), (expected), (tolerance)))                                               \
        << "got " << ::vantle::test::describe(actual) << ", expected " << ::vantle::test::describe(expected)
#define EXPECT_COLOR_NEAR(actual, expected) EXPECT_COLOR_WITHIN(actual, expected, 3)
// The solid core of an antialiased glyph or thin stroke.
#define EXPECT_INK_NEAR(actual, expected) EXPECT_COLOR_WITHIN(actual, expected, 8)
