// What the board draws reads: text measured on the pixels of the real tile,
// in both appearances, where layers fade over one another.
#include "BoardGuiFixture.h"

#include "ui/board/CardTilePaint.h"
#include "ui/board/CardView.h"
#include "ui/components/Theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Shows the real board window in the dark and the light scheme, grabs it as an image and compares
// colours read from its pixels. Each pass sets the scheme, shows the window, waits until the
// card's tile is laid out, and only then grabs and measures. The window is dropped at the end of a
// pass, so the next scheme starts with a new one, while the store and its card carry over.
class DrawnContrast : public BoardGui {};

TEST_F(DrawnContrast, ADoneCardsTitleReadsThroughItsFade) {
    store->addCard(QStringLiteral("Draft the agenda for Thursday"), thisWeek, CardSource::manual);
    const QString id = store->cardsByColumn().value(thisWeek).last().id;
    store->toggleDone(id);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        show();
        CardView* tile = column(thisWeek).list()->tileFor(id);
        ASSERT_TRUE(tile);
        // Positions are taken from the tile below, so it must be visible and have its height
        // first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->isVisible() && tile->height() > 40; }));
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        const QPoint origin = tile->mapTo(window.get(), QPoint(0, 0));
        // The title starts below the inset, the top row and the gap, the same constants the tile's
        // painting offers.
        const int titleTop = CardTilePaint::kInset + CardTilePaint::kTopRow + CardTilePaint::kGap;
        const QRect title(origin + QPoint(CardTilePaint::kInset, titleTop),
                          QSize(tile->width() / 2, QFontMetrics(CardTilePaint::titleFont()).height()));
        // The tile's own fill, beside the title and below the checkbox row.
        const QColor background = image.pixelColor(origin + QPoint(CardTilePaint::kInset / 2, titleTop + 4));
        // Read from the finished image, so the fade of a done card is already part of the colour.
        const QColor ink = inkIn(image, title, background);
        EXPECT_GE(Theme::contrastRatio(ink, background), 4.5)
            << ink.name().toStdString() << " on " << background.name().toStdString();
        window.reset();
    }
}

// The selected card's border is a state mark: it stands out 3:1 from the
// tile it rims and from the column around it.
TEST_F(DrawnContrast, TheSelectedCardsBorderStandsOut) {
    store->addCard(QStringLiteral("Draft the agenda for Thursday"), thisWeek, CardSource::manual);
    const QString id = store->cardsByColumn().value(thisWeek).last().id;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        // The second pass would otherwise begin with the card still selected from the first.
        store->setSelectedCardId(std::nullopt);
        show();
        CardView* tile = column(thisWeek).list()->tileFor(id);
        ASSERT_TRUE(tile);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->isVisible() && tile->height() > 40; }));
        // Grabs the window and returns it with a spot two pixels wide on the tile's left edge, so
        // both shots are measured at the same place.
        const auto rim = [&] {
            QApplication::processEvents();
            const QImage image = window->grab().toImage();
            // The tile's left edge, halfway down.
            const QPoint origin = tile->mapTo(window.get(), QPoint(CardView::kMargin, tile->height() / 2));
            return std::pair{image, QRect(origin, QSize(2, 1))};
        };
        const auto [before, edge] = rim();
        const QColor fill = before.pixelColor(edge.topLeft() + QPoint(CardTilePaint::kInset / 2, 0));
        // The edge lies kMargin inside the tile, so going back kMargin + 2 lands two pixels
        // outside it, on the column. From here on this name hides the fixture's column().
        const QColor column = before.pixelColor(edge.topLeft() - QPoint(CardView::kMargin + 2, 0));
        store->setSelectedCardId(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->context().selected; }));
        settle();
        const auto [after, same] = rim();
        // The border comes from the second shot, but fill and column come from the first, taken
        // before the selection.
        const QColor border = inkIn(after, same, fill);
        EXPECT_GE(Theme::contrastRatio(border, fill), 3.0)
            << border.name().toStdString() << " on the tile's " << fill.name().toStdString();
        EXPECT_GE(Theme::contrastRatio(border, column), 3.0)
            << border.name().toStdString() << " on the column's " << column.name().toStdString();
        window.reset();
    }
}

} // namespace
} // namespace vantle::test
