#pragma once

#include "support/TestUtil.h"
#include "ui/components/Appearance.h"
#include "ui/components/Theme.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vantle::test {

// What the window shows of `target`'s area: effects and overlaps of its
// parents included, unlike a grab of the control alone.
inline QImage seenInWindow(QWidget* target) {
    QWidget* window = target->window();
    return window->grab(QRect(target->mapTo(window, QPoint(0, 0)), target->size())).toImage();
}

// What the window shows of `target`'s area and a band of `margin` round it,
// where a ring drawn outside a small control lies.
inline QImage seenAround(QWidget* target, int margin) {
    QWidget* window = target->window();
    const QRect area = QRect(target->mapTo(window, QPoint(0, 0)), target->size())
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(window->rect());
    return window->grab(area).toImage();
}

// How many pixels of two pictures of one size differ clearly (by more than
// 60 over the three channels): what a person sees change.
inline int pixelsThatDiffer(const QImage& one, const QImage& other) {
    int changed = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QColor a = one.pixelColor(x, y), b = other.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60)
                ++changed;
        }
    }
    return changed;
}

// How many pixels of `image` are in the focus ring's colour.
inline int ringColouredPixels(const QImage& image) {
    const QColor ring = Theme::focusRing().resolved();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ring.red()) < 40 && std::abs(c.green() - ring.green()) < 40 &&
                std::abs(c.blue() - ring.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// Checks the ring on `target`, which has the keyboard's focus: its area
// (with the band just outside it, where a small control's ring goes)
// changes along the whole outline once the focus goes (a ring of the fill's
// own colour does not) and shows the ring's colour all around while
// focused. Takes the focus away. Saves the focused picture as
// build/screenshots/focus-ring-<name>-<dark|light>.png.
inline void expectFocusRing(QWidget* target, const QString& name) {
    const std::string what = name.toStdString();
    ASSERT_TRUE(target->hasFocus()) << what;
    const int band = int(std::ceil(Theme::kFocusRingWidth + Theme::kFocusRingGapWidth));
    spin(300);
    const QImage on = seenAround(target, band);
    target->clearFocus();
    spin(300);
    const QImage off = seenAround(target, band);
    ASSERT_EQ(on.size(), off.size()) << what;
    const int changed = pixelsThatDiffer(on, off);
    const int ringColoured = ringColouredPixels(on);
    const int perimeter = 2 * (on.width() + on.height());
    EXPECT_GE(changed, perimeter) << what << ": the focus changes too little to be seen";
    EXPECT_GE(ringColoured, perimeter / 2) << what << ": no ring in the theme's colour";
    const QString dir =
        qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    QString file = name;
    file.replace(u' ', u'-');
    on.save(dir + QStringLiteral("focus-ring-") + file +
            (Appearance::shared().scheme() == ColorScheme::dark ? QStringLiteral("-dark.png")
                                                                : QStringLiteral("-light.png")));
}

} // namespace vantle::test
