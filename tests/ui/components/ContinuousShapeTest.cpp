#include "ComponentTestSupport.h"

#include "support/TestUtil.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/RowBackground.h"
#include "ui/components/StyledButton.h"
#include "ui/components/TagChip.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// `path` filled black on white, antialiased.
QImage filled(const QPainterPath& path, QSize size = QSize(40, 40)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::black);
    return image;
}

QPainterPath circular(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

TEST(ContinuousCorner, APixelProbeTellsItFromACircularCornerAtRadius10) {
    const QRectF rect(0, 0, 40, 40);
    const QImage continuous = filled(ContinuousShape::roundedRect(rect, 10));
    const QImage round = filled(circular(rect, 10));
    // Where a quarter circle has already met the top edge, the continuous
    // corner is still easing into it: that edge pixel is clearly lighter.
    // The same holds on every corner and both edges of it.
    const QPoint probes[] = {{8, 0}, {0, 8}, {31, 0}, {39, 8}, {8, 39}, {0, 31}, {31, 39}, {39, 31}};
    for (const QPoint& p : probes) {
        EXPECT_GE(qGray(continuous.pixel(p)) - qGray(round.pixel(p)), 20) << p.x() << "," << p.y();
        EXPECT_LT(qGray(round.pixel(p)), 60) << p.x() << "," << p.y();
    }
    // The middle of the corner is the same arc in both.
    EXPECT_NEAR(qGray(continuous.pixel(3, 3)), qGray(round.pixel(3, 3)), 12);
    // Away from the corners both are solid.
    EXPECT_EQ(qGray(continuous.pixel(20, 0)), 0);
    EXPECT_EQ(qGray(continuous.pixel(0, 20)), 0);
}

TEST(ContinuousCorner, SmallShapesStayClosedAndCapsulesAreRound) {
    // A radius larger than half the side gives way; the outline still closes.
    const QPainterPath tight = ContinuousShape::roundedRect(QRectF(0, 0, 20, 12), 10);
    EXPECT_EQ(tight.boundingRect(), QRectF(0, 0, 20, 12));
    const QImage capsule = filled(ContinuousShape::capsule(QRectF(0, 10, 40, 20)));
    EXPECT_EQ(qGray(capsule.pixel(20, 10)), 0);  // top edge's middle
    EXPECT_EQ(qGray(capsule.pixel(1, 20)), 0);   // the round end's middle
    EXPECT_EQ(qGray(capsule.pixel(0, 10)), 255); // no corner left
    EXPECT_EQ(qGray(capsule.pixel(4, 14)), 0);   // a round end, not a point
    EXPECT_TRUE(ContinuousShape::roundedRect(QRectF(), 4).isEmpty());
}

constexpr int kScale = 4;

// `path` filled black on white at four device pixels per point: small radii
// differ by too little at scale 1.
QImage filledAt4x(const QPainterPath& path) {
    QImage image(QSize(40, 40) * kScale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    painter.fillPath(path, Qt::black);
    return image;
}

// Components draw their rounded shapes with the shared corner: a 40 × 40
// component's top-left corner, drawn at 4×, matches the continuous path where
// the circular one would differ most.
class SharedCorner : public ::testing::Test {
protected:
    void SetUp() override { test::setUpLook(ColorScheme::light); }

    void expectContinuous(QWidget* widget, qreal radius, const QColor& fill) {
        widget->resize(40, 40);
        QImage shown(QSize(40, 40) * kScale, QImage::Format_ARGB32);
        shown.setDevicePixelRatio(kScale);
        shown.fill(Qt::white);
        widget->render(&shown);
        const QImage continuous = filledAt4x(ContinuousShape::roundedRect(QRectF(0, 0, 40, 40), radius));
        const QImage round = filledAt4x(circular(QRectF(0, 0, 40, 40), radius));
        // The telltale pixel: where the two corners differ most.
        QPoint p;
        int most = -1;
        for (int y = 0; y < 16 * kScale; ++y)
            for (int x = 0; x < 16 * kScale; ++x)
                if (const int d = std::abs(qGray(continuous.pixel(x, y)) - qGray(round.pixel(x, y))); d > most) {
                    most = d;
                    p = QPoint(x, y);
                }
        ASSERT_GT(most, 50);
        const double expected = 1.0 - qGray(continuous.pixel(p)) / 255.0;
        const double wrong = 1.0 - qGray(round.pixel(p)) / 255.0;
        const QColor at = shown.pixelColor(p);
        const QColor page(Qt::white);
        const int channel = std::abs(fill.red() - page.red()) > std::abs(fill.blue() - page.blue()) ? 0 : 2;
        auto value = [channel](const QColor& c) { return channel == 0 ? c.red() : c.blue(); };
        const double coverage = double(value(at) - value(page)) / double(value(fill) - value(page));
        EXPECT_NEAR(coverage, expected, 0.08) << widget->metaObject()->className() << " pixel " << p.x() << "," << p.y();
        EXPECT_GT(std::abs(coverage - wrong), 0.15);
    }
};

class OnWhite : public QWidget {
public:
    explicit OnWhite(QWidget* child) : m_child(child) { child->setParent(this); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
    void resizeEvent(QResizeEvent*) override { m_child->setGeometry(rect()); }

private:
    QWidget* m_child;
};

class RowOf40 : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        RowBackground::paint(painter, rect(), true, false);
    }
};

TEST_F(SharedCorner, ButtonsRowsAndChipsShareTheCorner) {
    {
        // A borderless style, so the edge pixel is fill alone.
        auto* button = new StyledButton(ButtonStyle::tertiaryFill());
        OnWhite host(button);
        expectContinuous(&host, ButtonStyle::kCornerRadius, test::over(Theme::wash().resolved(), QColor(Qt::white)));
    }
    {
        RowOf40 row;
        expectContinuous(&row, RowBackground::kCornerRadius,
                         test::over(Theme::washStrong().resolved(), QColor(Qt::white)));
    }
    {
        Tag tag;
        tag.name = QStringLiteral("x");
        tag.color = QStringLiteral("#2563eb");
        auto* chip = new TagChip(tag, TagChip::Size::micro);
        OnWhite host(chip);
        QColor tint = TagChip::tagColor(tag.color);
        tint.setAlphaF(0.2f);
        expectContinuous(&host, TagChip::kMicroCornerRadius, test::over(tint, QColor(Qt::white)));
    }
}

} // namespace
