// The run panel's transcript as a session streams into it: the panel reads
// the controller's list without holding a share of it, so each change the
// controller makes costs the same however long the transcript is; and the
// list it reads outlives the controller, for a panel left with an ended run.
#include "PanelSessionFixture.h"

#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;

constexpr int kCalls = 120;

class RunPanelTranscriptTest : public test::PanelSessionFixture {
protected:
    // A turn of tool calls, each pending then completed, in several batches.
    static QStringList toolCallTurn() {
        QStringList commands = handshake() + QStringList{"read", "read"};
        for (int i = 0; i < kCalls; ++i) {
            commands << update(QString(R"({"sessionUpdate":"tool_call","toolCallId":"t%1","title":"Read part-%1.md",)"
                                       R"("status":"pending","rawInput":{"file_path":"part-%1.md"}})")
                                   .arg(i))
                     << update(QString(R"({"sessionUpdate":"tool_call_update","toolCallId":"t%1","status":"completed"})")
                                   .arg(i));
            if (i % 10 == 9)
                commands << "sleep 20";
        }
        return commands << "sleep 30000";
    }

    // Whether the made rows show the items they stand for.
    static bool rowsMatch(RunTranscriptView* view, const QList<Item>& items) {
        const QList<TranscriptRow*> rows = view->rows();
        const QList<qsizetype> indexes = view->madeIndexes();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (indexes[i] >= items.size() || !(rows[i]->item() == items[indexes[i]]))
                return false;
        }
        return !rows.isEmpty();
    }
};

} // namespace

TEST_F(RunPanelTranscriptTest, TheControllersListStaysUnsharedAsTheTurnStreams) {
    script(toolCallTurn());
    host = std::make_unique<test::PanelHost>(card(), registry, QStringList{QDir::homePath()}, std::nullopt);
    host->show();
    ACPSessionController* controller = host->panel->model().controller();
    RunTranscriptView* view = host->panel->transcript();

    // Looked at after the panel has taken each change: a share held by the
    // view would make the controller's next change copy every item.
    int changes = 0;
    int shared = 0;
    QObject::connect(controller, &ACPSessionController::transcriptChanged, view, [&] {
        if (controller->transcript().isEmpty())
            return;
        ++changes;
        if (!controller->transcript().isDetached())
            ++shared;
    });
    const QString last = QStringLiteral("tool-t%1").arg(kCalls - 1);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QList<Item>& items = controller->transcript();
            return !items.isEmpty() && items.last().id == last && items.last().kind.status == "completed";
        },
        20000));
    EXPECT_GT(changes, 2) << "the turn came in several batches";
    EXPECT_EQ(shared, 0) << "of " << changes << " changes";

    // The view still shows the controller's items, at the end and where the
    // person scrolls back to.
    ASSERT_TRUE(test::waitUntil([&] { return view->row(last) != nullptr; }));
    EXPECT_TRUE(rowsMatch(view, controller->transcript()));
    view->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(view->madeIndexes().contains(0));
    EXPECT_TRUE(rowsMatch(view, controller->transcript()));
}

TEST_F(RunPanelTranscriptTest, APanelLeftWithAnEndedRunReadsItsTranscriptAfterTheSessionHasGone) {
    script(toolCallTurn());
    host = std::make_unique<test::PanelHost>(card(), registry, QStringList{QDir::homePath()}, std::nullopt);
    host->show();
    QPointer<ACPSessionController> controller = host->panel->model().controller();
    RunTranscriptView* view = host->panel->transcript();
    const QString last = QStringLiteral("tool-t%1").arg(kCalls - 1);
    ASSERT_TRUE(test::waitUntil([&] { return view->row(last) != nullptr; }, 20000));
    // Far down a long turn: the first rows have been let go.
    ASSERT_FALSE(view->madeIndexes().contains(0));

    // As when the card is deleted under the open panel.
    registry.stopAndRemove(card().id);
    const QList<Item> items = controller->transcript();
    // Deleted later, which only a loop of the test's own would get to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(controller.isNull());

    // Scrolled back, the first rows are made again from that transcript.
    view->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(view->madeIndexes().contains(0));
    EXPECT_TRUE(rowsMatch(view, items));
}
