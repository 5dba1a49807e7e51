// Every scroll area of the program lies under the application style's thin
// overlay bar: no arrows, no room taken beside the content, nothing drawn
// while nothing scrolls; the About window's alone keeps its bar shown. The screens whose bars were seen classic are built
// small enough to scroll and walked area by area.
#include "ShellFixture.h"

#include "agents/AgentSessionRegistry.h"
#include "support/TestUtil.h"
#include "ui/agents/ACPRunPanel.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/profile/AboutView.h"
#include "ui/shell/SectionViews.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vantle::test {
namespace {

class OverlayScrollBars : public ShellFixture {};

QString longText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Line %1 of a text long enough to scroll.\n\n").arg(i);
    return text;
}

// What the area's vertical bar is, under the style it really has.
void expectOverlay(QAbstractScrollArea* area, const std::string& where) {
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        EXPECT_TRUE(bar->styleSheet().isEmpty()) << where << ": a bar with a look of its own";
        if (area->objectName() == QLatin1String("aboutScroll")) {
            // The About window's cut content has no other sign of more below.
            EXPECT_EQ(bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar), 0)
                << where << ": the bar shows only while scrolling";
            continue;
        }
        EXPECT_EQ(bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar), 1)
            << where << ": the bar stays on screen";
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 10;
        option.rect = bar->orientation() == Qt::Vertical ? QRect(0, 0, 12, 200) : QRect(0, 0, 200, 12);
        for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty())
                << where << ": arrow buttons";
    }
    QScrollBar* bar = area->verticalScrollBar();
    if (bar->isVisible() && area->objectName() != QLatin1String("aboutScroll")) {
        const int inside = area->width() - 2 * area->frameWidth();
        EXPECT_EQ(area->viewport()->width(), inside) << where << ": the bar takes room beside the content";
    }
}

TEST_F(OverlayScrollBars, EveryScrollAreaOfTheseScreensTakesTheOverlayBar) {
    // Stored so: the inspector shows the store's card as it follows changes.
    store->updateCard(store->allCards().first().id, [](Card& card) {
        card.sourceMeetingTitle = QStringLiteral("Roadmap review");
        card.description = longText(40);
    });
    spin(200);
    const Card meeting = store->allCards().first();
    ASSERT_EQ(meeting.description, longText(40));
    AgentSessionRegistry registry;
    const struct {
        const char* name;
        // Made longer than its window, so a bar is there.
        std::function<QWidget*(QWidget*)> make;
    } screens[] = {
        {"editor", [](QWidget* parent) {
             auto* editor = new MarkdownTextEditor(parent);
             MarkdownTextEditor::Input input;
             input.text = longText(200);
             input.documentId = QStringLiteral("note");
             input.revision = 1;
             editor->apply(input);
             return editor;
         }},
        {"meeting inspector", [&](QWidget* parent) {
             return new CardDetailInspector(*store, meeting, [] {}, parent);
         }},
        {"about", [](QWidget* parent) { return new AboutView(std::nullopt, {}, parent); }},
        {"run panel", [&](QWidget* parent) {
             return new ACPRunPanel(meeting, registry, {}, std::nullopt, parent);
         }},
        {"profile", [&](QWidget* parent) { return SectionViews::profile(*context, parent); }},
    };
    for (const auto& screen : screens) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* shown = screen.make(&window);
        layout->addWidget(shown);
        window.resize(460, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << screen.name;
        spin(50);
        QList<QAbstractScrollArea*> areas = shown->findChildren<QAbstractScrollArea*>();
        if (auto* self = qobject_cast<QAbstractScrollArea*>(shown))
            areas.prepend(self);
        ASSERT_FALSE(areas.isEmpty()) << screen.name;
        for (QAbstractScrollArea* area : areas)
            expectOverlay(area, std::string(screen.name) + " / " + area->metaObject()->className());
        // Laid out in its own time (a busy machine takes longer).
        EXPECT_TRUE(waitUntil(
            [&] {
                return std::any_of(areas.begin(), areas.end(), [](QAbstractScrollArea* area) {
                    return area->isVisible() && area->verticalScrollBar()->maximum() > 0;
                });
            },
            5000))
            << screen.name;
    }
}

// At rest the editor's right edge shows the text's background alone: the
// bar comes only while the text scrolls.
TEST_F(OverlayScrollBars, TheEditorShowsNoBarWhileNothingScrolls) {
    MarkdownTextEditor editor;
    MarkdownTextEditor::Input input;
    input.text = longText(200);
    input.documentId = QStringLiteral("note");
    input.revision = 1;
    editor.apply(input);
    editor.resize(500, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_GT(editor.verticalScrollBar()->maximum(), 0);
    // Shown, the bar flashes once and fades.
    spin(1500);
    const QImage image = editor.grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    int differing = 0;
    for (int x = image.width() - 16; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            differing += image.pixelColor(x, y) != background;
    EXPECT_EQ(differing, 0) << "a bar or its groove is drawn at rest";
}

} // namespace
} // namespace vantle::test
