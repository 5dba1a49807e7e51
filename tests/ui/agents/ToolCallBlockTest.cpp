// A tool call's block as its call changes.
#include "RunPanelTestSupport.h"

#include "ui/agents/ThemedLabel.h"
#include "ui/agents/ToolCallBlock.h"

#include <QCoreApplication>
#include <QEnterEvent>

using namespace vantle;

namespace {

QImage picture(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The pointer comes over the block: its preview becomes a selectable label.
void reach(ToolCallBlock& block) {
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), block.mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(&block, &enter);
    ASSERT_NE(block.detailLabel(), nullptr);
}

// A call whose preview changes while its title and status stay (the agent
// fills in the input of an edit it announced) shows the new preview, in the
// block's own picture and in the label the person reached for alike: it
// looks as a call made with that preview, and says it to a screen reader.
TEST(ToolCallBlock, ANewPreviewUnderTheSameTitleIsShown) {
    test::setUpLook(ColorScheme::dark);
    for (const bool reached : {false, true}) {
        SCOPED_TRACE(reached ? "drawn by the label reached for" : "drawn by the block");
        ToolCallBlock block;
        block.setCall("in_progress", "Edit", QString("docs/setup.md"));
        block.resize(420, block.heightForWidth(420));
        if (reached)
            reach(block);
        const QImage before = picture(block);

        block.setCall("in_progress", "Edit", QString("src/install-guide.md"));
        ToolCallBlock made;
        made.setCall("in_progress", "Edit", QString("src/install-guide.md"));
        made.resize(block.size());
        if (reached) {
            reach(made);
            EXPECT_EQ(block.detailLabel()->fullText().toStdString(), "src/install-guide.md");
        }
        EXPECT_EQ(block.detail(), QString("src/install-guide.md"));
        EXPECT_EQ(block.accessibleDescription().toStdString(), "src/install-guide.md");
        const QImage after = picture(block);
        EXPECT_TRUE(after != before) << "the old preview is still drawn";
        EXPECT_TRUE(after == picture(made)) << "it looks unlike a call made with the new preview";
    }
}

} // namespace
