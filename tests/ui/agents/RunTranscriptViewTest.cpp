#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/ToolCallBlock.h"
#include "ui/agents/TranscriptRow.h"
#include "ui/components/ApplicationStyle.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include <ctime>
#include <functional>
#include <map>

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;
using Kind = Item::Kind;
using Case = Kind::Case;

// A long run: replies, thoughts and tool calls (whose ids come again).
QList<Item> longRun(int count) {
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            items.append({QString("item-%1").arg(i), Kind::of(Case::agentText),
                          QString("Reply %1 with *some* `code` and more words.").arg(i), std::nullopt});
            break;
        case 1:
            items.append({QString("item-%1").arg(i), Kind::of(Case::thought), QString("Thinking %1").arg(i),
                          std::nullopt});
            break;
        default:
            items.append({QString("tool-t%1").arg(i % 7), Kind::toolCall("completed"), "Read README.md",
                          QString("README.md")});
        }
    }
    return items;
}

// The transcript in a shown window of the panel's width.
class RunTranscriptViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        view.resize(720, 500);
        view.show();
        // The view scrolls to its end the turn after it appears.
        QCoreApplication::processEvents();
    }

    // Every made row holds its own item, in order.
    void expectRowsMatch(const QList<Item>& items) {
        const QList<TranscriptRow*> rows = view.rows();
        const QList<qsizetype> indexes = view.madeIndexes();
        ASSERT_EQ(rows.size(), indexes.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i]->item(), items[indexes[i]]) << indexes[i];
    }

    // Where a row stands in the viewport, once the made rows have drawn
    // their texts (which may take some turns) and measured them.
    int settledTop(const QPointer<TranscriptRow>& row) {
        EXPECT_TRUE(test::waitUntil([&] {
            for (TranscriptRow* made : view.rows()) {
                if (made->agentText() && !made->agentText()->isDrawn())
                    return false;
            }
            return true;
        }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(row) << "the row read was let go";
        return row ? row->mapTo(view.viewport(), QPoint()).y() : -1;
    }

    // The first row that shows, at the viewport's top.
    TranscriptRow* rowAtTop() {
        for (TranscriptRow* row : view.rows()) {
            if (row->mapTo(view.viewport(), QPoint(0, row->height())).y() > 0)
                return row;
        }
        return nullptr;
    }

    // The program's own style, for a view that is to have its thin bars
    // drawn over the content; it outlives the view.
    ApplicationStyle programStyle;
    RunTranscriptView view;
};

// Which widgets were painted, and where.
struct Paints : QObject {
    std::map<QObject*, QRegion> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A long transcript opens at its end with only the rows near what shows
// made; scrolling anywhere makes the rows there and lets go of those far
// away, and the row a person reads stays where it is while rows around it
// are measured.
TEST_F(RunTranscriptViewTest, ALongTranscriptMakesOnlyTheRowsNearWhatShows) {
    const QList<Item> items = longRun(2000);
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
        << bar->value() << " of " << bar->maximum();
    EXPECT_LT(view.rows().size(), 200) << "rows made that nobody looks at";
    EXPECT_EQ(view.madeIndexes().last(), items.size() - 1);
    expectRowsMatch(items);

    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view.madeIndexes().first(), 0);
    EXPECT_LT(view.madeIndexes().last(), 1000) << "rows far from what shows are kept";
    EXPECT_LT(view.rows().size(), 200);
    expectRowsMatch(items);

    // In the middle: the row read stays put while the rows made around it
    // draw and measure their texts.
    bar->setValue(bar->maximum() / 2);
    TranscriptRow* read = rowAtTop();
    ASSERT_NE(read, nullptr);
    const int shownAt = read->mapTo(view.viewport(), QPoint()).y();
    EXPECT_EQ(settledTop(read), shownAt) << "the row read moved";
    expectRowsMatch(items);

    // A new start empties the transcript: the rows go.
    view.setItems({});
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.placeholder()->isVisible());
}

// A turn of thousands of tool calls, each going pending, in progress and
// completed: a call's update reaches its row when the row is made, and no
// rows are made for calls out of view; the view keeps to the end.
TEST_F(RunTranscriptViewTest, ToolCallsUpdateOnlyTheRowsThatShow) {
    QList<Item> items;
    QScrollBar* bar = view.verticalScrollBar();
    for (int call = 0; call < 1500; ++call) {
        if (call % 50 == 0)
            items.append({QString("item-%1").arg(call), Kind::of(Case::agentText), "Next I'll look at more.", std::nullopt});
        items.append({QString("tool-%1").arg(call), Kind::toolCall("pending"), "Read", QString("file-%1.md").arg(call)});
        view.setItems(items);
        items.last().kind = Kind::toolCall("in_progress");
        view.setItems(items);
        items.last().kind = Kind::toolCall("completed");
        view.setItems(items);
        ASSERT_LT(view.rows().size(), 200) << "after " << call << " calls";
    }
    expectRowsMatch(items);
    EXPECT_EQ(view.rows().last()->toolCall()->symbolName(), "checkmark.circle.fill");
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }));
    // An earlier call, far out of view, changes: no row is made for it, and
    // it shows its new state once scrolled to.
    items[3].kind = Kind::toolCall("failed");
    view.setItems(items);
    EXPECT_FALSE(view.madeIndexes().contains(3));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(view.madeIndexes().first(), 0);
    EXPECT_EQ(view.rows()[3]->toolCall()->symbolName(), "xmark.circle");
}

// The view follows new output only while it is at its end: a person who
// scrolled back stays where they are as rows come and the last reply grows,
// and is followed again once back at the end.
TEST_F(RunTranscriptViewTest, ThePersonWhoScrolledBackStaysWhereTheyAre) {
    QList<Item> items = longRun(120);
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_FALSE(view.isFollowing());
    TranscriptRow* read = rowAtTop();
    ASSERT_NE(read, nullptr);
    const int shownAt = settledTop(read);
    const int value = bar->value();
    for (int i = 0; i < 30; ++i) {
        items.last().text += QString("\nmore of the reply, line %1").arg(i);
        items.append({QString("tool-more-%1").arg(i), Kind::toolCall("in_progress"), "Edit", std::nullopt});
        items.append({QString("more-%1").arg(i), Kind::of(Case::agentText), "And on.", std::nullopt});
        view.setItems(items);
        test::spin(5);
    }
    EXPECT_EQ(bar->value(), value) << "the view was pulled away";
    EXPECT_EQ(settledTop(read), shownAt) << "the row read moved";

    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(view.isFollowing());
    items.append({"item-end", Kind::of(Case::agentText), "The end.", std::nullopt});
    view.setItems(items);
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }));
    EXPECT_EQ(view.madeIndexes().last(), items.size() - 1);
}

// While a person drags to select text in a reply, new output does not move
// the text under the pointer; the selection holds, and the view follows
// again once the button is let go.
TEST_F(RunTranscriptViewTest, ASelectionHoldsWhileTextArrives) {
    QList<Item> items{{"item-1", Kind::of(Case::agentText), "Plan:", std::nullopt}};
    for (int line = 1; line <= 40; ++line)
        items.last().text += QString("\n- step %1 of the plan").arg(line);
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    AgentTextView* reply = view.rows().last()->agentText();
    ASSERT_TRUE(test::waitUntil([&] { return reply->isDrawn() && bar->maximum() > 0 && bar->value() == bar->maximum(); }));

    const QPoint from = reply->viewport()->mapFrom(view.viewport(), QPoint(40, 60));
    QTest::mousePress(reply->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(reply->viewport(), from + QPoint(0, 60));
    const QString selected = reply->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    const int value = bar->value();
    for (int line = 41; line <= 80; ++line) {
        items.last().text += QString("\n- step %1 of the plan").arg(line);
        view.setItems(items);
        test::spin(5);
    }
    EXPECT_EQ(bar->value(), value) << "the text moved under the pointer";
    QTest::mouseRelease(reply->viewport(), Qt::LeftButton, {}, from + QPoint(0, 60));
    EXPECT_EQ(reply->textCursor().selectedText(), selected);

    items.last().text += "\n- the last step";
    view.setItems(items);
    EXPECT_TRUE(test::waitUntil([&] { return reply->isDrawn() && bar->value() == bar->maximum(); }));
    EXPECT_EQ(reply->textCursor().selectedText(), selected) << "the selection did not hold";
}

// A reply that grows a line a frame keeps its newest line in view: the
// scroll to the end runs on to the new end rather than starting again each
// frame (in its slow start, ever further behind).
TEST_F(RunTranscriptViewTest, AStreamedReplyKeepsItsNewestLineInView) {
    QList<Item> items{{"item-1", Kind::of(Case::agentText), "Plan:", std::nullopt}};
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    int farthest = 0;
    for (int line = 1; line <= 90; ++line) {
        items.last().text += QString("\n- step %1 of the plan").arg(line);
        view.setItems(items);
        test::spin(16);
        if (line > 40)
            farthest = std::max(farthest, bar->maximum() - bar->value());
    }
    EXPECT_LT(farthest, view.viewport()->height() / 2) << "the view fell behind the reply";
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }, 2000));
}

// A tool call is drawn by one widget until the person reaches for its
// preview: the pointer over it puts a selectable label there, drawn the
// same; a drag or the keys select its text, which keeps the row while it is
// selected.
TEST_F(RunTranscriptViewTest, AToolCallsPreviewIsReachedWithThePointerAndTheKeys) {
    QList<Item> items{{"item-1", Kind::of(Case::agentText), "Reading.", std::nullopt}};
    for (int call = 1; call <= 3; ++call)
        items.append({QString("tool-%1").arg(call), Kind::toolCall("completed"), "Read",
                      QString("docs/part-%1.md").arg(call)});
    items.append({"tool-4", Kind::toolCall("in_progress"), "Edit", std::nullopt});
    view.setItems(items);
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-4") != nullptr; }));
    auto block = [&](int call) { return view.row(QString("tool-%1").arg(call))->toolCall(); };
    EXPECT_EQ(block(2)->accessibleName(), "Read");
    EXPECT_EQ(block(2)->accessibleDescription(), "docs/part-2.md");
    for (int call = 1; call <= 4; ++call)
        EXPECT_EQ(block(call)->detailLabel(), nullptr) << "a label made for call " << call << " nobody reached for";

    // The pointer over it: drawn the same by the label it makes.
    const QImage before = block(3)->grab().toImage();
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), block(3)->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(block(3), &enter);
    ASSERT_NE(block(3)->detailLabel(), nullptr);
    EXPECT_EQ(block(3)->detailLabel()->fullText(), "docs/part-3.md");
    EXPECT_EQ(block(3)->grab().toImage(), before) << "the preview changed look under the pointer";

    // A drag across a preview selects it, also when no hover came first.
    const int previewY = block(1)->height() - 8;
    QTest::mousePress(block(1), Qt::LeftButton, {}, QPoint(8, previewY));
    QTest::mouseMove(block(1), QPoint(block(1)->width() - 2, previewY));
    QTest::mouseRelease(block(1), Qt::LeftButton, {}, QPoint(block(1)->width() - 2, previewY));
    ASSERT_NE(block(1)->detailLabel(), nullptr);
    EXPECT_EQ(block(1)->detailLabel()->selectedText(), "docs/part-1.md");
    EXPECT_TRUE(view.row("tool-1")->isInUse());
    block(1)->detailLabel()->setSelection(0, 0);

    // The keys reach a preview with Tab, and select its text.
    view.window()->activateWindow();
    view.setFocus();
    QWidget* focused = nullptr;
    for (int tab = 0; tab < 10 && !block(2)->isAncestorOf(focused); ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_TRUE(block(2)->isAncestorOf(focused)) << "Tab never reached the preview";
    EXPECT_EQ(focused, block(2)->detailLabel());

    // Selected with the keys, the text holds its row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(block(2)->detailLabel()->selectedText(), "docs/part-2.md");
    EXPECT_TRUE(view.row("tool-2")->isInUse());
}

// A row the person is using (text selected in it, or the keys in it) stays
// made however far the view scrolls from it; once let go, it goes as the
// other rows far from what shows do.
TEST_F(RunTranscriptViewTest, ARowInUseIsKeptFarFromTheView) {
    const QList<Item> items = longRun(2000);
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    view.window()->activateWindow();
    const struct {
        const char* use;
        std::function<void(AgentTextView*)> take;
        std::function<void(AgentTextView*)> letGo;
    } uses[] = {
        {"text selected",
         [](AgentTextView* reply) {
             QTextCursor cursor = reply->textCursor();
             cursor.select(QTextCursor::Document);
             reply->setTextCursor(cursor);
         },
         [](AgentTextView* reply) {
             QTextCursor cursor = reply->textCursor();
             cursor.clearSelection();
             reply->setTextCursor(cursor);
         }},
        {"the keys in it", [](AgentTextView* reply) { reply->setFocus(); },
         [this](AgentTextView*) { view.setFocus(); }},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.use);
        // The last reply made near the end, drawn. Looked for again at each
        // try: while rows are measured the end moves, and a row made a moment
        // ago may have been let go or given to another item since.
        qsizetype index = -1;
        QPointer<TranscriptRow> used;
        ASSERT_TRUE(test::waitUntil([&] {
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            index = -1;
            for (TranscriptRow* row : view.rows()) {
                if (row->agentText())
                    index = view.madeIndexes()[view.rows().indexOf(row)];
            }
            used = index >= 0 ? view.row(items[index].id) : nullptr;
            return used && used->agentText()->isDrawn();
        }));
        use.take(used->agentText());
        ASSERT_TRUE(used->isInUse());

        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_TRUE(view.madeIndexes().contains(index)) << "a row in use was let go";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(used);
        EXPECT_TRUE(used->isInUse());

        use.letGo(used->agentText());
        ASSERT_FALSE(used->isInUse());
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_FALSE(view.madeIndexes().contains(index)) << "a row far from the view is kept";
    }
}

// A call's status changes while thousands stream: only its symbol is drawn
// again, and no other row.
TEST_F(RunTranscriptViewTest, AStatusChangeRedrawsOnlyItsSymbol) {
    QList<Item> items;
    for (int call = 0; call < 40; ++call)
        items.append({QString("tool-%1").arg(call), Kind::toolCall("completed"), "Read", QString("file-%1.md").arg(call)});
    items.last().kind = Kind::toolCall("in_progress");
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    // Settled at the end: the scroll there has run its course.
    ASSERT_TRUE(test::waitUntil([&] {
        const int value = bar->value();
        test::spin(200);
        return view.row("tool-39") && bar->value() == value && value == bar->maximum();
    }));

    Paints paints;
    for (TranscriptRow* row : view.rows())
        row->toolCall()->installEventFilter(&paints);
    ToolCallBlock* last = view.row("tool-39")->toolCall();
    items.last().kind = Kind::toolCall("completed");
    view.setItems(items);
    ASSERT_TRUE(test::waitUntil([&] { return paints.painted.count(last) > 0; }));
    test::spin(50);
    EXPECT_EQ(last->symbolName(), "checkmark.circle.fill");
    EXPECT_EQ(paints.painted.size(), 1u) << "other rows were drawn again";
    const QRect redrawn = paints.painted[last].boundingRect();
    EXPECT_LT(redrawn.width(), last->width() / 2) << "the whole call was drawn again";
    EXPECT_LT(redrawn.height(), last->height());
}

// What a widget's painting puts down as pictures: the cache key of each.
class PictureRecorder : public QPaintDevice {
public:
    explicit PictureRecorder(QSize size) : m_size(size) { m_engine.recorder = this; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

    QList<qint64> pictures;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        PictureRecorder* recorder = nullptr;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap& pixmap, const QRectF&) override {
            recorder->pictures.append(pixmap.cacheKey());
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

// A call's status changes twice as it runs: its new symbol is drawn over the
// picture of its words, which is kept, and the call looks as one made with
// that status.
TEST_F(RunTranscriptViewTest, AStatusChangeKeepsThePictureOfTheWords) {
    auto call = [](const char* status) {
        return Item{"tool-1", Kind::toolCall(status), "Read docs/setup.md", QString("docs/setup.md")};
    };
    view.setItems({call("pending")});
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-1") != nullptr; }));
    ToolCallBlock* block = view.row("tool-1")->toolCall();
    auto pictures = [&] {
        PictureRecorder recorder(block->size());
        block->render(&recorder);
        return recorder.pictures;
    };
    const QList<qint64> pending = pictures();
    ASSERT_FALSE(pending.isEmpty());
    for (const char* status : {"in_progress", "completed"}) {
        SCOPED_TRACE(status);
        view.setItems({call(status)});
        const QList<qint64> shown = pictures();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), pending.first()) << "the words were drawn again";

        ToolCallBlock made;
        made.setCall(status, block->title(), block->detail());
        made.resize(block->size());
        // Shown in the view, it is drawn on the window's picture, which has
        // an alpha channel; alone, on one without.
        auto opaque = [](QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        EXPECT_EQ(opaque(block), opaque(&made)) << "it looks unlike a call made so";
    }
}

// The view asks a made row for its height at every placing: a call lays its
// preview out once per width.
TEST_F(RunTranscriptViewTest, AToolCallIsLaidOutOncePerWidth) {
    ToolCallBlock block;
    block.setCall("completed", "Run", QString("make build-release && ctest --output-on-failure ").repeated(6));
    std::map<int, int> heights;
    for (int width = 400; width < 404; ++width)
        heights[width] = block.heightForWidth(width);
    // This thread's own time on a core: a busy machine's pauses do not count.
    auto threadNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    qint64 start = threadNs();
    for (int ask = 0; ask < 1000; ++ask)
        ASSERT_EQ(block.heightForWidth(400 + ask % 4), heights[400 + ask % 4]);
    const qint64 again = threadNs() - start;
    start = threadNs();
    for (int width = 500; width < 520; ++width)
        block.heightForWidth(width);
    const qint64 fresh = threadNs() - start;
    EXPECT_LT(again, fresh) << "1,000 asks at 4 widths measured took longer than 20 new widths";
}

// Under the program's style the scroll bar is drawn over the content. A
// scroll step moves what is drawn and paints only what comes into view: a
// stream scrolls the transcript every frame.
TEST_F(RunTranscriptViewTest, AScrollStepPaintsOnlyWhatComesIntoView) {
    view.setStyle(&programStyle);
    QList<Item> items;
    for (int call = 0; call < 80; ++call)
        items.append({QString("tool-%1").arg(call), Kind::toolCall("completed"), "Read", QString("file-%1.md").arg(call)});
    view.setItems(items);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-79") && bar->value() == bar->maximum(); }));
    bar->setValue(bar->maximum() / 2);
    test::spin(100);

    Paints paints;
    int shown = 0;
    for (TranscriptRow* row : view.rows()) {
        row->toolCall()->installEventFilter(&paints);
        shown += QRect(row->mapTo(view.viewport(), QPoint()), row->size()).intersects(view.viewport()->rect());
    }
    ASSERT_GE(shown, 8);
    bar->setValue(bar->value() - 3);
    test::spin(50);
    EXPECT_LE(paints.painted.size(), 2u) << "rows that stayed in view were drawn again, of " << shown;
}

// Paints of a scroll bar, and those that drew it as it was at the paint
// before: the same value in the same range.
struct BarPaints : QObject {
    int count = 0;
    int same = 0;
    std::pair<int, int> last{-1, -1};
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* bar = static_cast<QScrollBar*>(watched);
            const std::pair<int, int> now{bar->value(), bar->maximum()};
            ++count;
            same += now == last;
            last = now;
        }
        return false;
    }
};

// A stream followed to its end moves the bar drawn over the rows at each
// step, and draws it once a step: Qt's flash of the bar, taken back on the
// next turn, drew it again with nothing changed. Once the stream rests the
// bar fades, and it shows again when the stream goes on.
TEST_F(RunTranscriptViewTest, AFollowedStreamDrawsItsBarOnceAStepAndLetsItFade) {
    view.setStyle(&programStyle);
    QList<Item> items;
    auto addCall = [&] {
        const int call = int(items.size());
        items.append({QString("tool-%1").arg(call), Kind::toolCall("completed"), "Read", QString("file-%1.md").arg(call)});
        view.setItems(items);
    };
    for (int call = 0; call < 40; ++call)
        addCall();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-39") && bar->value() == bar->maximum(); }));

    BarPaints paints;
    bar->installEventFilter(&paints);
    for (int step = 0; step < 30; ++step) {
        addCall();
        test::spin(30);
    }
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }));
    bar->removeEventFilter(&paints);
    EXPECT_GE(paints.count, 20);
    EXPECT_LE(paints.same, 1) << "of " << paints.count << " paints of the bar";

    EXPECT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }, 3000)) << "the bar stayed after the stream rested";
    addCall();
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible(); })) << "the stream went on with its bar hidden";
}

// The rows keep clear of a scroll bar drawn over them, and take the room of
// one that a new style draws beside them.
TEST_F(RunTranscriptViewTest, TheRowsKeepClearOfAScrollBarDrawnOverThem) {
    QList<Item> items;
    for (int call = 0; call < 40; ++call)
        items.append({QString("tool-%1").arg(call), Kind::toolCall("completed"), "Read", QString("file-%1.md").arg(call)});
    view.setItems(items);
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-39") != nullptr; }));
    const int bar = view.verticalScrollBar()->sizeHint().width();
    EXPECT_EQ(view.widget()->width(), view.viewport()->width() - bar) << "the rows run under the bar";

    const std::unique_ptr<QStyle> beside(QStyleFactory::create("Fusion"));
    view.setStyle(beside.get());
    items.append({"tool-40", Kind::toolCall("completed"), "Read", QString("file-40.md")});
    view.setItems(items);
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-40") != nullptr; }));
    EXPECT_EQ(view.widget()->width(), view.viewport()->width()) << "room was left for a bar that is not there";
    view.setStyle(&programStyle);
}

// A tool call is shown from a picture of it; the picture follows the
// appearance.
TEST_F(RunTranscriptViewTest, AToolCallsPictureFollowsTheAppearance) {
    view.setItems({{"tool-1", Kind::toolCall("completed"), "Read", QString("README.md")}});
    ASSERT_TRUE(test::waitUntil([&] { return view.row("tool-1") != nullptr; }));
    ToolCallBlock* block = view.row("tool-1")->toolCall();
    const QPoint inside(block->width() - 3, block->height() / 2);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        test::setUpLook(scheme);
        EXPECT_COLOR_NEAR(block->grab().toImage().pixelColor(inside),
                          test::over(Theme::washStrong().resolved(scheme), Theme::surface().resolved(scheme)));
    }
}

} // namespace
