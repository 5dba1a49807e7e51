// Long and wide tag names where they are shown at a fixed width: the tag
// picker's rows keep their check marks and buttons inside the popover, and
// the inspector's header keeps "Add tag" beside its two chips.
#include "support/QtPrinters.h"

#include "InspectorGuiFixture.h"

#include "ui/board/BoardIconButton.h"
#include "ui/board/CardInspectorHeader.h"
#include "ui/board/CardInspectorHeaderRules.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"

#include <QScrollArea>
#include <QTest>

namespace vantle::test {
namespace {

const QString kWs = QString(16, u'W');
const QString kMs = QString(16, u'M');

struct PickerCase {
    const char* what;
    QString other; // a tag of the board the card does not carry
};

class TagPickerRowsFit : public InspectorGui,
                         public ::testing::WithParamInterface<std::tuple<PickerCase, ColorScheme>> {
public:
    void SetUp() override {
        InspectorGui::SetUp();
        setUpLook(std::get<1>(GetParam()));
    }
};

// A card tagged alpha and beta, and another tag of the board with a short, a
// long or a wide name: every row is as wide as the list, the long name is
// elided in its row, and each selected row's check mark and its buttons lie
// inside the popover, where a click on "alpha" takes it off the card.
TEST_P(TagPickerRowsFit, EverySelectedRowShowsItsCheckInsideThePopover) {
    const PickerCase& c = std::get<0>(GetParam());
    const bool dark = std::get<1>(GetParam()) == ColorScheme::dark;
    addStored(thisWeek, {"A"});
    const Tag alpha = store->findOrCreateTag("alpha", "#ef4444");
    const Tag beta = store->findOrCreateTag("beta", "#3b82f6");
    const Tag other = store->findOrCreateTag(c.other, "#10b981");
    store->toggleTag("A", alpha.id);
    store->toggleTag("A", beta.id);
    reloadNow();
    CardDetailInspector& view = showInspector("A");
    view.tagPickerPresented().setValue(true);
    TagPickerPopover* picker = view.tagPicker();
    ASSERT_TRUE(picker);
    QWidget* popover = view.tagButton()->popover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(waitUntil([&] { return picker->rowFor(other.id) && picker->rowFor(other.id)->isVisible(); }));
    QApplication::processEvents();
    const QImage image = popover->grab().toImage();
    BoardGui::save(image, QStringLiteral("tagpicker-long-names-%1-%2").arg(c.what, dark ? "dark" : "light"));

    QWidget* viewport = picker->scrollArea()->viewport();
    const QRect shown(viewport->mapTo(popover, QPoint(0, 0)), viewport->size());
    ASSERT_TRUE(popover->rect().contains(shown));
    for (const Tag& tag : {alpha, beta, other}) {
        SCOPED_TRACE(tag.name.toStdString());
        TagPickerRowView* row = picker->rowFor(tag.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->width(), viewport->width());
        EXPECT_EQ(row->isChecked(), tag.id != other.id);
        // The trash button (clear until hovered) is placed inside too.
        const QRect trash(row->trashButton()->mapTo(popover, QPoint(0, 0)), row->trashButton()->size());
        EXPECT_TRUE(shown.contains(trash))
            << ::testing::PrintToString(trash) << " outside " << ::testing::PrintToString(shown);
        const QString label = row->nameLabel()->text();
        if (QFontMetrics(row->nameLabel()->font()).horizontalAdvance(tag.name) <= row->nameLabel()->width())
            EXPECT_EQ(label, tag.name);
        else
            EXPECT_TRUE(label.endsWith(QChar(0x2026)) && label.size() < tag.name.size())
                << label.toStdString();
        if (!row->isChecked())
            continue;
        const QRectF mark = row->checkMarkRect().translated(row->mapTo(popover, QPoint(0, 0)));
        EXPECT_TRUE(QRectF(shown).contains(mark))
            << ::testing::PrintToString(mark.toRect()) << " outside " << ::testing::PrintToString(shown);
        // Drawn there: the primary ink on the row's surface.
        const QColor surface = image.pixelColor(row->mapTo(popover, QPoint(2, 2)));
        const QColor ink = inkIn(image, mark.toAlignedRect(), surface);
        EXPECT_GE(Theme::contrastRatio(ink, surface), 3.0)
            << ink.name().toStdString() << " on " << surface.name().toStdString();
    }

    // The check told the truth: a click on alpha takes it off the card.
    TagPickerRowView* row = picker->rowFor(alpha.id);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !picker->rowFor(alpha.id)->isChecked(); }));
    EXPECT_EQ(storedCard("A").tags.size(), 1);
    EXPECT_EQ(storedCard("A").tags.value(0).id, beta.id);
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndAppearances, TagPickerRowsFit,
    ::testing::Combine(::testing::Values(PickerCase{"short", QStringLiteral("ops")},
                                         PickerCase{"long",
                                                    QStringLiteral("customer-research-interviews-q3")},
                                         PickerCase{"wide", kWs}),
                       ::testing::Values(ColorScheme::dark, ColorScheme::light)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).what) +
               (std::get<1>(info.param) == ColorScheme::dark ? "_dark" : "_light");
    });

// Wide names at the inspector's width: up to two tags show that many chips
// and "Add tag", the chips shortened before "Add tag" is lost; a third tag
// is counted. Everything lies whole inside the header.
TEST_F(InspectorGui, WideTagNamesShortenTheirChipsAndKeepAddTag) {
    const struct {
        QStringList names;
        bool dated;
        int chips;
        QString button;
    } cases[] = {
        {{}, false, 0, "Add tag"},
        {{kWs}, true, 1, "Add tag"},
        {{kWs, kMs}, false, 2, "Add tag"},
        {{kWs, kMs}, true, 2, "Add tag"},
        {{kWs, kMs, QStringLiteral("ops")}, true, 2, "+1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 tags%2").arg(c.names.size()).arg(c.dated ? ", dated" : "").toStdString());
        startWithCardA(c.dated);
        for (const QString& name : c.names)
            store->toggleTag("A", store->findOrCreateTag(name, "#8b5cf6").id);
        reloadNow();
        CardDetailInspector& view = showInspector("A");
        QApplication::processEvents();

        const QList<TagChip*> chips = view.tagChips();
        ASSERT_EQ(chips.size(), c.chips);
        EXPECT_EQ(view.header()->tagButtonText(), c.button);
        QList<QWidget*> shown{view.tagButton()};
        for (int i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips.at(i)->tag().name, c.names.at(i));
            EXPECT_GE(chips.at(i)->maxNameLength(), TagChip::kShortestName);
            EXPECT_EQ(chips.at(i)->width(), chips.at(i)->sizeHint().width());
            shown << chips.at(i);
        }
        for (QWidget* widget : shown) {
            ASSERT_TRUE(widget->isVisible());
            const QRect placed(widget->mapTo(view.header(), QPoint(0, 0)), widget->size());
            EXPECT_GE(placed.left(), 16);
            EXPECT_LE(placed.right() + 1, CardDetailInspector::kWidth - 16)
                << widget->metaObject()->className();
        }
    }
}

} // namespace
} // namespace vantle::test
