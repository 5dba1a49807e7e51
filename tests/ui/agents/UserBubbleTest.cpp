#include "RunPanelTestSupport.h"

#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/agents/TranscriptRow.h"

#include <QFontMetrics>

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;

// The person's message in its bubble takes the words' width, up to the
// transcript's, at the trailing edge: a short one is one line, a long one
// wraps at the transcript's width, never in a narrow column.
TEST(UserBubble, TakesItsWordsWidthUpToTheTranscripts) {
    test::setUpLook(ColorScheme::dark);
    RunTranscriptView transcript;
    transcript.resize(720, 560);
    transcript.show();
    QCoreApplication::processEvents();
    const QString sixty = QStringLiteral("Please also update the set-up guide for the new sync option.");
    ASSERT_EQ(sixty.size(), 60);
    const QString long_ = QStringLiteral("Then check every link in the guide, ").repeated(8);
    transcript.setItems({Item{"item-1", Item::Kind::of(Item::Kind::Case::userText), sixty, std::nullopt},
                         Item{"item-2", Item::Kind::of(Item::Kind::Case::userText), long_, std::nullopt}});
    ASSERT_TRUE(test::waitUntil([&] { return transcript.rows().size() == 2; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const struct {
        const char* what;
        TranscriptRow* row;
        bool oneLine;
    } cases[] = {{"sixty characters", transcript.rows()[0], true}, {"a long message", transcript.rows()[1], false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThemedLabel* label = c.row->textLabel();
        ASSERT_TRUE(label);
        const int line = QFontMetrics(label->font()).lineSpacing();
        QWidget* bubble = label->parentWidget();
        // At the trailing edge, inside the row, the whole height shown.
        EXPECT_EQ(bubble->geometry().right(), c.row->rect().right());
        EXPECT_GE(bubble->x(), 0);
        EXPECT_LE(bubble->geometry().bottom(), c.row->rect().bottom());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        if (c.oneLine) {
            EXPECT_LT(label->height(), 2 * line) << "the message took " << label->height() / line << " lines";
            EXPECT_LT(bubble->width(), c.row->width() * 3 / 4);
        } else {
            EXPECT_EQ(bubble->width(), c.row->width());
            EXPECT_LT(label->height(), 5 * line) << "the message took " << label->height() / line << " lines";
        }
    }
}

} // namespace
