/*
 * Drives the run panel through whole sessions against a scripted adapter process, and checks both
 * what the panel shows and what the adapter read. The script has to be written before the panel is
 * shown, because showing it launches the run; a new script likewise goes in before the click that
 * restarts it. From there the tests click, type and poll until a phase, a row or a message turns
 * up. Scripted replies name the request they answer by id, and the adapter's record of its input
 * proves the order and number of messages. The registry keeps the controller, so a run outlives
 * the panel that showed it.
 */
#include "PanelSessionFixture.h"
#include "RunPanelTestSupport.h"
#include "support/FocusRingCheck.h"
#include "support/SettledGrab.h"

#include "agents/SessionFixture.h"
#include "agents/WorkspaceMemory.h"
#include "platform/AppPaths.h"
#include "ui/agents/AgentTextView.h"
#include "ui/agents/AuthRecoveryView.h"
#include "ui/agents/FailureBanner.h"
#include "ui/agents/MenuLabelButton.h"
#include "ui/agents/PermissionBlock.h"
#include "ui/agents/RunPanelHeader.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/SymbolView.h"
#include "ui/agents/ToolCallBlock.h"
#include "ui/agents/TranscriptRow.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/StyledButton.h"
#include "ui/components/VantleSpinner.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <csignal>

using namespace vantle;

namespace {

// Calls `seen` for each event of one type that reaches `target`.
class EventProbe : public QObject {
public:
    // The filter sees an event before the target handles it. The callback usually captures locals
    // of the test by reference, so those have to be declared before the probe and outlive it.
    EventProbe(QObject* target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_seen();
        // False lets the event go on to the target. True would swallow it, and a watched paint
        // would then never draw the widget.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

using Phase = ACPSessionController::Phase;
using PhaseKind = Phase::Kind;
using Control = RunPanelModel::TrailingControl;

// The text is pasted into the JSON as it is, so a quote in it would break the message. A line
// break is written as two backslashes and an n: one backslash is used up before the JSON is
// parsed.
QString chunk(const QString& text) {
    return test::SessionFixture::update(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text + "\"}}");
}

QString method(const QJsonObject& message) { return message.value("method").toString(); }
// A message without a result gives an empty object here, so a comparison with the expected outcome
// fails instead of crashing.
QJsonObject outcome(const QJsonObject& message) {
    return message.value("result").toObject().value("outcome").toObject();
}

// Finds the first entry whose text matches exactly, down to the ellipsis character in "Choose
// folder…". The callers use the result at once, so the entry has to exist.
QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Separators become "--", so one comparison covers the entries, their order and where the groups
// divide.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

class RunPanelTest : public test::PanelSessionFixture {
protected:
    // Showing the host starts the run, so the script must be in place before this is called.
    // Passing std::nullopt for the server opens the session without a server entry.
    test::PanelHost& open(const QStringList& vault, const std::optional<QJsonObject>& mcp = kServer) {
        host = std::make_unique<test::PanelHost>(card(), registry, vault, mcp);
        host->show();
        return *host;
    }

    ACPRunPanel* panel() const { return host->panel; }
    // Looked up in the model each time, as it can change or be null. phase() and status checks
    // built on it need a controller to exist.
    ACPSessionController* controller() const { return host->panel->model().controller(); }
    PhaseKind phase() const { return controller()->phase().kind; }
    // Polls until the phase is seen, testing for a controller first because phase() dereferences
    // it. A phase that already holds passes at once, so this cannot show that something stayed
    // unchanged.
    bool reaches(PhaseKind kind, int timeoutMs = 30000) const {
        return test::waitUntil([&] { return controller() && phase() == kind; }, timeoutMs);
    }
    QString status() const { return panel()->header()->statusLabel()->fullText(); }
    ComposerField* field() const { return panel()->composer()->field(); }
    StyledButton* action() const { return panel()->composer()->actionButton(); }

    // The first message the adapter read with this method.
    std::optional<QJsonObject> receivedMethod(const QString& name) const {
        for (const QJsonObject& message : received()) {
            if (method(message) == name)
                return message;
        }
        return std::nullopt;
    }

    // The entry is compared with what the adapter was sent; these tests start no server behind it.
    static inline const std::optional<QJsonObject> kServer = localMCPServerEntry(19840, "tok");
    // The first arg() fills the id and the second fills both the title and the command, since
    // arg() replaces all places with the lowest number. kTool.arg(2).arg("git push") gives the id
    // "c2" and "git push" twice.
    static inline const QString kTool =
        R"({"toolCallId":"c%1","name":"Bash","title":"%2","rawInput":{"command":"%2"}})";

    // A reply long enough to need scrolling, with inline markdown, a heading
    // that stays literal and HTML that stays text.
    static QStringList streamedReply() {
        // The tool calls stand between the opening text and the steps, so the steps cannot join
        // the first reply and form a row of their own. The second t1 is a new call, not an update
        // of the first.
        QStringList commands{
            update(
                R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"The card asks for set-up docs."}})"),
            update(
                R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"## Plan\\nI'll read the )"
                R"(**README** first, then write `docs/setup.md`. The old page set <b>bold</b> by hand."}})"),
            update(
                R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"mcp__vantle-local__get_task","status":"pending",)"
                R"("rawInput":{"id":"C1"}})"),
            update(
                R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","status":"completed"})"),
            update(
                R"({"sessionUpdate":"tool_call","toolCallId":"t2","title":"Read README.md","status":"in_progress",)"
                R"("rawInput":{"file_path":"README.md"}})"),
            update(
                R"({"sessionUpdate":"tool_call_update","toolCallId":"t2","status":"failed"})"),
            // Agents number their calls per turn, so an id can come again.
            update(R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"Update task","status":"pending"})"),
        };
        // Each step brings its line break in front, not behind, so the steps' row begins with a
        // blank line. The height check in the test counts that line too.
        for (int i = 1; i <= 30; ++i)
            commands << update(
                R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"\\n- Step )" +
                QString::number(i) + R"(: )" + step(i) + R"("}})");
        return commands;
    }

    // The steps of the plan, each its own: "*check* the install section."
    static QString step(int i) {
        // Five verbs and six parts give thirty different pairs, one for each step. Step 7 gives 6
        // / 6 = 1 and 6 % 6 = 0, "update the install section"; step 30 gives 4 and 5, "link the
        // screenshots". Counting starts at 1, as 0 would index before the array.
        static const char* const verbs[] = {"check", "update", "shorten", "test", "link"};
        static const char* const parts[] = {"the install section", "the sign-in steps", "the folder set-up",
                                            "the shortcut list",   "the sync notes",    "the screenshots"};
        return QStringLiteral("*%1* %2.").arg(verbs[(i - 1) / 6 % 5], parts[(i - 1) % 6]);
    }

    QString workspace = test::scratchDir("workspace");
};

// Follows one run from its opening to a second prompt: first the finished reply is checked row by
// row, then the view is scrolled and pictured, and last a message is typed and sent. The later
// parts depend on the state the earlier ones leave.
TEST_F(RunPanelTest, RunsACardWithChunksAndToolCallsKeptAtTheBottom) {
    // After the handshake the two reads take session/set_mode and the prompt, whose request id is
    // 4. The read after the reply is for the message typed at the end of the test.
    script(handshake() + QStringList{"read", "read"} + streamedReply() +
           QStringList{reply(4, R"({"stopReason":"end_turn"})"), "read", "sleep 5000"});
    open({workspace});
    EXPECT_EQ(panel()->size(), QSize(720, 640));
    EXPECT_EQ(panel()->model().workspace(), workspace) << "the registered folder is the first candidate";
    ASSERT_TRUE(reaches(PhaseKind::ready));

    // The session was opened in the workspace with the local server attached.
    const auto opened = receivedMethod("session/new");
    // An assertion that ends the test, because the optional is dereferenced on the next line.
    ASSERT_TRUE(opened);
    const QJsonObject params = opened->value("params").toObject();
    EXPECT_EQ(params.value("cwd").toString(), workspace);
    EXPECT_EQ(params.value("mcpServers").toArray(), QJsonArray{*kServer});

    // One row per item, in order; the streamed reply is one row.
    RunTranscriptView* transcript = panel()->transcript();
    // A reference to the controller's own list, not a copy. Iterators into it hold as long as
    // nothing is added, which is so until the next message is sent.
    const QList<ACPSessionController::TranscriptItem>& items = controller()->transcript();
    // The loop below indexes the rows by the items' positions, so unequal counts have to end the
    // test here.
    ASSERT_EQ(transcript->rows().size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(transcript->rows()[i]->item(), items[i]);
    EXPECT_FALSE(transcript->placeholder()->isVisible());
    EXPECT_FALSE(transcript->workingRow()->isVisible()) << "only while running";

    // Both calls with the id t1 were kept as items of their own. The later one sits just before
    // the steps, at size() - 2, while row("tool-t1") below is expected to give the earlier one.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const auto& item) { return item.id == "tool-t1"; }), 2);
    EXPECT_EQ(transcript->rows()[items.size() - 2]->toolCall()->title(), "Update task");
    TranscriptRow* board = transcript->row("tool-t1");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->toolCall()->symbolName(), "checkmark.circle.fill");
    EXPECT_TRUE(board->toolCall()->symbolColor() == Theme::emerald());
    // The raw title was mcp__vantle-local__get_task: the row shows the server and the tool in
    // readable words, and the raw input goes to the detail.
    EXPECT_EQ(board->toolCall()->title(), "vantle \u00b7 Get task");
    EXPECT_EQ(board->toolCall()->detail(), R"({"id":"C1"})");
    TranscriptRow* read = transcript->row("tool-t2");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->toolCall()->symbolName(), "xmark.circle");
    EXPECT_TRUE(read->toolCall()->symbolColor() == Theme::textSecondary()) << "a failed call is not red";

    // Agent text: inline markdown styled, the heading and the HTML kept as text.
    const auto reply = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.kind == ACPSessionController::TranscriptItem::Kind::of(
                                ACPSessionController::TranscriptItem::Kind::Case::agentText);
    });
    // find_if stops at the first agent text, the plan, and not at the steps. From here the name
    // reply means this iterator and hides the reply() that the script was built with.
    ASSERT_NE(reply, items.end());
    AgentTextView* text = transcript->row(reply->id)->agentText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return text->isDrawn(); }));
    const QString shown = text->document()->toPlainText();
    EXPECT_TRUE(shown.startsWith(
        "## Plan\nI'll read the README first, then write docs/setup.md. The old page set <b>bold</b> by hand."))
        << shown.toStdString();
    EXPECT_EQ(items.last().kind, reply->kind) << "the steps streamed after the tool calls";
    AgentTextView* steps = transcript->rows().last()->agentText();
    ASSERT_NE(steps, nullptr);
    // A text is drawn a few slices a turn.
    ASSERT_TRUE(test::waitUntil([&] { return steps->isDrawn(); }));
    EXPECT_TRUE(steps->document()->toPlainText().endsWith("- Step 30: link the screenshots."));
    // The asterisks are gone from the text and show as italics instead. find() searches from the
    // start, so this is the word in step 1.
    EXPECT_TRUE(steps->document()->find("check").charFormat().fontItalic());
    // Tall enough for every line: a blank first line and thirty steps.
    const int lines = 31 * QFontMetrics(steps->font()).lineSpacing();
    // The row gets its height when the transcript is laid out, which may come after the text is
    // drawn, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return steps->height() >= lines; }, 2000)) << steps->height() << " < " << lines;
    const QTextCursor bold = text->document()->find("README");
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    // This "bold" is the word between the literal tags. A normal weight shows that the HTML was
    // not applied as formatting.
    EXPECT_TRUE(text->document()->find("bold").charFormat().fontWeight() < QFont::DemiBold);

    // The view followed the reply to its end.
    QScrollBar* bar = transcript->verticalScrollBar();
    // The maximum has to be above zero: a bar with nothing to scroll has both values at 0 and
    // would pass without following anything.
    EXPECT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 2000))
        << bar->value() << " of " << bar->maximum();

    // Ready: the composer takes the focus, Return sends, Shift+Return breaks the line.
    EXPECT_EQ(status(), "Ready \u2014 type to continue");
    // The window's own focus widget is asked, which holds even when the desktop has not made the
    // window active.
    EXPECT_TRUE(test::waitUntil([&] { return field()->window()->focusWidget() == field(); }, 2000));
    EXPECT_TRUE(panel()->composer()->sendButton()->isVisible());
    EXPECT_FALSE(panel()->composer()->sendButton()->isEnabled());
    // Kept for the comparison with the scrolled pictures below, which would be equal if the
    // scrolling had no effect.
    const QList<QImage> ready = test::saveScreenshots(panel(), "ready");
    // Scrolled back up to the thought and the call that failed below it:
    // their marks and words, in each appearance (a switch lays the rows out
    // again).
    const auto thought = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.kind == ACPSessionController::TranscriptItem::Kind::of(
                                ACPSessionController::TranscriptItem::Kind::Case::thought);
    });
    ASSERT_NE(thought, items.end());
    TranscriptRow* thinking = transcript->row(thought->id);
    ASSERT_NE(thinking, nullptr);
    // A row cut off by the edge of the view has a visible region shorter than itself, so equal
    // heights mean the whole row is on screen.
    const auto wholly = [](QWidget* row) { return row->visibleRegion().boundingRect().height() == row->height(); };
    const auto showFailed = [&] {
        // The row's top, in the coordinates of the scrolled widget, less 12 pixels, so that a
        // little space stays above the thought.
        bar->setValue(thinking->mapTo(transcript->widget(), QPoint()).y() - 12);
        // A failed ASSERT in a lambda leaves the lambda and not the test; the failure is still
        // recorded.
        ASSERT_TRUE(test::waitUntil([&] { return wholly(thinking) && wholly(read); }));
    };
    showFailed();
    // showFailed is handed over as well, to scroll again after a change of appearance has moved
    // the rows.
    const QList<QImage> failed = test::saveScreenshots(panel(), "tool-call-failed", showFailed);
    // The loop indexes both lists by the same position, so their sizes must agree.
    ASSERT_EQ(failed.size(), ready.size());
    for (int i = 0; i < failed.size(); ++i)
        EXPECT_NE(failed.at(i), ready.at(i)) << "the failed call is not in the picture";
    bar->setValue(bar->maximum());

    // The transcript changes below: the reply's id is kept apart.
    const QString replyId = reply->id;
    // The row's address, compared after the message is sent to show that the same widget still
    // stands for the reply.
    TranscriptRow* rowBefore = transcript->row(replyId);
    QTest::keyClicks(field(), "Thanks,");
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field(), "now the tests");
    EXPECT_EQ(field()->toPlainText(), "Thanks,\nnow the tests");
    EXPECT_EQ(field()->visibleLines(), 2);
    EXPECT_TRUE(panel()->composer()->sendButton()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(field()->toPlainText(), "");
    // Checked with no wait: Return moves the session to running within the key press, before the
    // adapter has read anything.
    EXPECT_EQ(phase(), PhaseKind::running);
    // The keys stay with the composer, not on "Stop": a second Return
    // stops nothing.
    QWidget* keys = QApplication::focusWidget();
    EXPECT_NE(keys, action());
    EXPECT_EQ(keys, panel()->composer()) << (keys ? keys->metaObject()->className() : "nothing has the keys");
    // Return goes to whatever has the focus now, as it would from a real keyboard. Sent to the
    // field, it would prove nothing about "Stop".
    if (keys)
        QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(phase(), PhaseKind::running);
    EXPECT_EQ(controller()->transcript().last().text, "Thanks,\nnow the tests");
    EXPECT_EQ(transcript->row(replyId), rowBefore) << "rows are kept, not rebuilt";
    EXPECT_EQ(transcript->rows().last()->item().id, controller()->transcript().last().id);
    EXPECT_TRUE(transcript->workingRow()->isVisible());
    // The field is disabled while the turn runs, which is why the focus had to move from it to the
    // composer.
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_EQ(field()->placeholderText(), "Claude is working\u2026");
    EXPECT_EQ(action()->text(), "Stop");
    EXPECT_EQ(action()->toolTip(), "Stop what Claude is doing. The session stays open.");
    EXPECT_EQ(status(), "Working\u2026");
    test::saveScreenshots(panel(), "running");
    // Four messages came before this one: two in the handshake, then session/set_mode and the
    // first prompt. The fifth is the typed message, and waiting for it makes last() below the
    // right one.
    ASSERT_TRUE(test::waitUntil([&] { return receivedMethod("session/prompt") && received().size() >= 5; }));
    EXPECT_EQ(received().last().value("params").toObject().value("prompt").toArray().first().toObject().value("text"),
              "Thanks,\nnow the tests");
}

// Two requests are pending together, and the block shows the first and counts the other. Answering
// one brings up the next, and the adapter's record at the end proves that each answer went out
// under its own request's id.
TEST_F(RunPanelTest, ShowsPermissionRequestsOneAtATimeAndAnswersThem) {
    const QString options = R"([{"optionId":"once","name":"Allow","kind":"allow_once"},)"
                            R"({"optionId":"always","name":"Always allow","kind":"allow_always"},)"
                            R"({"optionId":"odd","name":"Ask later","kind":"Allow_later"},)"
                            R"({"optionId":"reject","name":"Reject","kind":"reject_once"}])";
    // Both requests are sent before the adapter reads any answer, so the second has to queue. The
    // last two reads take the two answers, and the turn ends only after them.
    script(handshake() +
           QStringList{"read", "read",
                       update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":)"
                              R"("I need to run the build and then tidy the folder."}})"),
                       permission(50, kTool.arg(1).arg("cmake --build build"), options),
                       permission(51, R"({"toolCallId":"c2","name":"mcp__vantle-local__delete_task",)"
                                      R"("title":"mcp__vantle-local__delete_task"})"),
                       "read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({workspace});
    // What the field's placeholder read each time the field painted it.
    QStringList painted;
    // The field paints through its viewport, so the paint events arrive there and not at the field
    // itself. The probe is declared after the list it fills and so is destroyed before it.
    EventProbe probe(field()->viewport(), QEvent::Paint, [&] { painted << field()->placeholderText(); });
    ASSERT_TRUE(reaches(PhaseKind::waitingForPermission));
    // The phase changes with the first request already. The count of waiting requests checked
    // below needs the second to have arrived too.
    ASSERT_TRUE(test::waitUntil([&] { return controller()->pendingPermissions().size() == 2; }));
    // On screen too, not only in the field's property.
    ASSERT_TRUE(test::waitUntil([&] { return !painted.isEmpty() && painted.last() == "Waiting for your approval\u2026"; }))
        << painted.join(" | ").toStdString();

    PermissionBlock* block = panel()->permissionBlock();
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(block->titleLabel()->fullText(), "cmake --build build");
    EXPECT_TRUE(block->previewLabel()->isVisible());
    EXPECT_EQ(block->previewLabel()->fullText(), "cmake --build build");
    QStringList names;
    QList<ButtonStyle::Kind> styles;
    // Names and styles are gathered in the buttons' order, so the two comparisons also check that
    // the options keep the order in which the agent sent them.
    for (StyledButton* button : block->optionButtons()) {
        names << button->text();
        styles << button->buttonStyle().kind();
    }
    EXPECT_EQ(names, (QStringList{"Allow", "Always allow", "Ask later", "Reject"}));
    using K = ButtonStyle::Kind;
    // The kind "Allow_later" is neither allow_once nor allow_always and differs from them in case
    // as well: it gets the plain style, so an unknown kind is not dressed up as an approval.
    EXPECT_EQ(styles, (QList<K>{K::primary, K::primary, K::secondary, K::secondary}));
    // The second request, queued, is hinted at.
    EXPECT_TRUE(block->waitingLabel()->isVisible());
    EXPECT_EQ(block->waitingLabel()->fullText(), "1 more request waiting");
    EXPECT_EQ(status(), "Needs your approval");
    EXPECT_EQ(field()->placeholderText(), "Waiting for your approval\u2026");
    EXPECT_EQ(action()->text(), "Stop");
    test::saveScreenshots(panel(), "waitingForPermission");

    // Answering the first shows the second; the board's delete still asks.
    block->optionButtons()[0]->click();
    EXPECT_TRUE(block->isVisible());
    // The click is handled at once, so the block already holds the second request. The phase stays
    // at waiting as long as one is left.
    EXPECT_EQ(block->request().requestId, 51);
    EXPECT_EQ(block->titleLabel()->fullText(), "vantle \u00b7 Delete task");
    EXPECT_FALSE(block->waitingLabel()->isVisible()) << "no request waits behind the last";
    EXPECT_EQ(phase(), PhaseKind::waitingForPermission);
    // The second request came with the fixture's default options, whose last one has the id
    // "reject", as the answer checked below shows.
    block->optionButtons().last()->click();
    EXPECT_FALSE(block->isVisible());
    EXPECT_EQ(phase(), PhaseKind::running);

    ASSERT_TRUE(reaches(PhaseKind::ready));
    QList<QJsonObject> answers;
    for (const QJsonObject& message : received()) {
        // The client's answers carry a result, while its own requests and notifications carry a
        // method instead, so this picks out the answers alone.
        if (message.contains("result"))
            answers << message;
    }
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].value("id").toInt(), 50);
    EXPECT_EQ(outcome(answers[0]), (QJsonObject{{"outcome", "selected"}, {"optionId", "once"}}));
    EXPECT_EQ(answers[1].value("id").toInt(), 51);
    EXPECT_EQ(outcome(answers[1]), (QJsonObject{{"outcome", "selected"}, {"optionId", "reject"}}));
}

// Each of a request's options, reached with Tab, draws the theme's ring in
// both appearances: the lime "Allow" as well as the plain "Reject".
TEST_F(RunPanelTest, PermissionOptionsReachedByTabDrawTheRing) {
    const QString options = R"([{"optionId":"once","name":"Allow","kind":"allow_once"},)"
                            R"({"optionId":"reject","name":"Reject","kind":"reject_once"}])";
    // The adapter never reads an answer here: the request stays open while the options are stepped
    // through in both appearances.
    script(handshake() + QStringList{"read", "read", permission(50, kTool.arg(1).arg("cmake --build build"), options),
                                     "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::waitingForPermission));
    PermissionBlock* block = panel()->permissionBlock();
    ASSERT_TRUE(test::waitUntil([&] { return block->isVisible() && block->optionButtons().size() == 2; }));
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        for (StyledButton* button : block->optionButtons()) {
            const QString name = QStringLiteral("permission ") + button->text();
            SCOPED_TRACE(name.toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            bool reached = false;
            // Focus moves round in a circle, so without a limit a button that Tab cannot reach
            // would keep the loop going for good. Forty presses are the limit.
            for (int i = 0; i < 40 && !reached; ++i) {
                // Asked again before each press because the focus has moved. If nothing has the
                // focus, the key goes to the window, which lets Tab find its first stop.
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused ? focused : host->window.get(), Qt::Key_Tab);
                reached = button->hasFocus();
            }
            ASSERT_TRUE(reached) << "Tab never reaches " << name.toStdString();
            test::expectFocusRing(button, name);
        }
    }
    // The appearance is shared by the whole process, so dark is set again for what runs after this
    // test.
    Appearance::shared().setScheme(ColorScheme::dark);
}

// Stopping takes effect in the panel at once, while the adapter still has to be told. The test
// checks the panel first, then the order in which the adapter read the messages, and then goes on
// with the open session to try the field.
TEST_F(RunPanelTest, StopAnswersEveryPendingRequestCancelledBeforeCancellingTheTurn) {
    // The three reads after the requests take the two cancelled answers and session/cancel. Only
    // then does the adapter end the prompt, with "cancelled" as its reason.
    script(handshake() + QStringList{"read", "read", permission(60, kTool.arg(1).arg("rm -rf build")),
                                     permission(61, kTool.arg(2).arg("git push")), "read", "read", "read",
                                     reply(4, R"({"stopReason":"cancelled"})"), "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(test::waitUntil([&] { return controller()->pendingPermissions().size() == 2; }));
    // Kept to show later that stopping a turn leaves the same client, and so the same adapter, in
    // place.
    ACPClient* client = controller()->client();

    action()->click();
    EXPECT_FALSE(panel()->permissionBlock()->isVisible());
    // These checks follow the click with no wait: the panel is ready before the adapter has
    // answered the cancel.
    EXPECT_TRUE(controller()->pendingPermissions().isEmpty());
    EXPECT_EQ(phase(), PhaseKind::ready);
    EXPECT_EQ(controller()->transcript().last().text, "Stopped. The session is still open \u2014 type to continue.");
    EXPECT_EQ(panel()->transcript()->rows().last()->textLabel()->fullText(),
              "Stopped. The session is still open \u2014 type to continue.");
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(test::waitUntil([&] { return field()->window()->focusWidget() == field(); }, 2000));

    // The adapter read the two cancelled answers, then session/cancel.
    ASSERT_TRUE(test::waitUntil([&] { return received().size() == 7; }));
    // Indexes 0 to 3 hold the two handshake messages, session/set_mode and the prompt. What the
    // stop sent therefore starts at index 4.
    const QList<QJsonObject> got = received();
    EXPECT_EQ(got[4].value("id").toInt(), 60);
    EXPECT_EQ(outcome(got[4]), (QJsonObject{{"outcome", "cancelled"}}));
    EXPECT_EQ(got[5].value("id").toInt(), 61);
    EXPECT_EQ(outcome(got[5]), (QJsonObject{{"outcome", "cancelled"}}));
    EXPECT_EQ(method(got[6]), "session/cancel");
    // The phase is ready already, so waiting for it would pass at once. A fixed time lets the late
    // reply arrive and shows that it changes nothing.
    test::spin(200);
    EXPECT_EQ(phase(), PhaseKind::ready) << "the cancelled turn's end keeps the session";
    EXPECT_EQ(controller()->client(), client) << "the adapter keeps running";

    // A blank draft empties the field and sends nothing.
    const auto transcript = controller()->transcript();
    // Spaces, a line break and a tab together: the draft is not empty, but it holds nothing except
    // blanks.
    QTest::keyClicks(field(), "   ");
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field(), "\t ");
    EXPECT_FALSE(panel()->composer()->sendButton()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(field()->toPlainText(), "");
    EXPECT_EQ(controller()->transcript(), transcript);
    EXPECT_EQ(phase(), PhaseKind::ready);

    // The field grows to five lines, then scrolls within itself.
    const int oneLine = field()->height();
    // Seven lines, each followed by a break, make eight with the empty one at the end, which is
    // more than the five the field may show.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClicks(field(), "line " + QString::number(i));
        QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    }
    EXPECT_EQ(field()->visibleLines(), 5);
    // The one-line height already includes the margins, so four more line spacings make five
    // lines.
    EXPECT_EQ(field()->height(), oneLine + 4 * field()->fontMetrics().lineSpacing());
}

// The adapter answers the cancelled turn only after the next message arrived:
// that late answer belongs to the first prompt, not to the turn under way.
TEST_F(RunPanelTest, ALateAnswerToAStoppedTurnLeavesTheNextTurnWorking) {
    script(handshake() +
           QStringList{
               // set_mode, the prompt, the cancel; the next prompt only after the
               // stopped one has answered.
               "read", "read", "read", reply(4, R"({"stopReason":"cancelled"})"), "read",
               update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"On it."}})"),
               "sleep 1500", reply(5, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::running));
    // The prompt has to reach the adapter before the stop, so that there is a turn for the late
    // answer to belong to.
    ASSERT_TRUE(test::waitUntil([&] { return receivedMethod("session/prompt").has_value(); }));

    action()->click();
    ASSERT_EQ(phase(), PhaseKind::ready);
    // Lets events left over from the stop run before the phases are recorded, so that the list
    // starts with the next turn.
    QTest::qWait(10);
    QList<PhaseKind> phases;
    QObject::connect(controller(), &ACPSessionController::phaseChanged, panel(),
                     [&] { phases.append(phase()); });
    QTest::keyClicks(field(), "Carry on with the tests");
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_EQ(phase(), PhaseKind::running);

    // The cancelled answer came before the chunk on the same stream.
    ASSERT_TRUE(test::waitUntil([&] { return controller()->transcript().last().text == "On it."; }));
    // Time for a wrongly handled answer to show itself, since the phase being checked already
    // holds.
    test::spin(100);
    EXPECT_EQ(phase(), PhaseKind::running);
    EXPECT_EQ(status(), "Working\u2026");
    EXPECT_TRUE(panel()->transcript()->workingRow()->isVisible());
    // The working row turns the small progress indicator, not the brand spinner.
    auto* indicator = panel()->transcript()->workingRow()->findChild<ProgressIndicator*>();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isRotating());
    EXPECT_EQ(indicator->size(), QSize(16, 16));
    EXPECT_FALSE(panel()->transcript()->workingRow()->findChild<VantleSpinner*>());
    EXPECT_EQ(action()->text(), "Stop");
    EXPECT_FALSE(field()->isEnabled());
    // Sent past the disabled field, directly to the controller. It must be dropped: the list of
    // phases does not grow, and the count at the end finds two prompts.
    controller()->sendMessage("A third, overlapping prompt");
    // One entry also shows that the late answer to request 4 did not end this turn. If it had,
    // ready would stand in the list by now.
    EXPECT_EQ(phases, QList<PhaseKind>{PhaseKind::running});

    ASSERT_TRUE(reaches(PhaseKind::ready));
    // The answer to request 5 is the one that ends the second turn.
    EXPECT_EQ(phases, (QList<PhaseKind>{PhaseKind::running, PhaseKind::ready}));
    EXPECT_EQ(status(), "Ready \u2014 type to continue");
    int prompts = 0;
    for (const QJsonObject& message : received())
        prompts += method(message) == "session/prompt";
    EXPECT_EQ(prompts, 2);
}

// An agent that ignores the cancel and streams on: the panel says the turn is
// still ending, a message waits for it, what the agent says stays in the
// stopped reply, and when the turn has not ended in time the session ends
// with a line that says why and offers a new one.
TEST_F(RunPanelTest, AStoppedTurnThatStreamsOnShowsItIsEndingThenEndsTheSession) {
    // The pid is recorded so that the adapter can be paused later. The last read takes the cancel,
    // and no reply to request 4 follows in the whole script.
    QStringList commands =
        QStringList{"pid"} + handshake() + QStringList{"read", "read", chunk("Reading the card."), "read"};
    const QStringList words =
        QStringLiteral("The export drops the line endings of notes saved on Windows, so I will read the writer "
                       "first, then add a test with a note that ends each line in a carriage return and make "
                       "the writer keep what it read. After that the importer gets the same check.")
            .split(u' ');
    // A hundred chunks 40 ms apart last about four seconds, longer than the 2.5 seconds the
    // stopped turn is given, so the agent is still talking when that time runs out. The words
    // repeat when the sentence is used up.
    for (int i = 0; i < 100; ++i)
        commands += QStringList{chunk(QStringLiteral(" ") + words[i % words.size()]), "sleep 40"};
    script(commands + QStringList{"sleep 30000"});
    open({workspace});
    ASSERT_TRUE(test::waitUntil([&] {
        return !controller()->transcript().isEmpty() && controller()->transcript().last().text == "Reading the card.";
    }));
    // Set before the click on "Stop" starts the wait. It is short enough for a test, yet leaves
    // time for the 800 ms pause and the pictures.
    controller()->setStoppedTurnWaitForTesting(std::chrono::milliseconds(2500));
    // The id outlasts changes to the list, so the reply's row can be found again after the session
    // has ended.
    const QString stoppedReply = controller()->transcript().last().id;

    action()->click();
    EXPECT_EQ(status(), "Stopping\u2026");
    EXPECT_TRUE(panel()->header()->statusDot()->color() == Theme::warning());
    EXPECT_TRUE(field()->isEnabled()) << "the next message may be typed meanwhile";
    QTest::keyClicks(field(), "Now the tests");
    QTest::keyClick(field(), Qt::Key_Return);
    // The held message puts the phase back to running, although nothing has been sent. The header
    // keeps saying that it is stopping.
    EXPECT_EQ(phase(), PhaseKind::running);
    EXPECT_EQ(status(), "Stopping\u2026");
    EXPECT_EQ(field()->toPlainText(), "Now the tests") << "the words waiting to go left the field";
    // Enough for up to twenty of the chunks; the check below needs just the first three words of
    // them.
    test::spin(800);
    RunTranscriptView* transcript = panel()->transcript();
    // Nothing works on the held message yet: no spinning row says so
    // beside the header's "Stopping…" and the transcript's "Stopped…".
    EXPECT_FALSE(transcript->workingRow()->isVisible());
    AgentTextView* reply = transcript->row(stoppedReply)->agentText();
    EXPECT_TRUE(reply->document()->toPlainText().startsWith("Reading the card. The export drops"));
    // The agent held still while the state is pictured in each appearance,
    // so both show the same words of the reply.
    const auto adapter = pid_t(recordedNumber("pid"));
    // kill() with a pid of 0 would signal the test's own process group, and a negative one other
    // processes, so a missing number has to end the test here.
    ASSERT_GT(adapter, 0);
    ::kill(adapter, SIGSTOP);
    // Chunks written before the pause may still be on their way; they are taken in now, so that
    // the words do not change between the pictures.
    test::spin(100);
    test::saveScreenshots(panel(), "stopping");
    ::kill(adapter, SIGCONT);

    // The script sleeps for 30 seconds after its chunks. An end within five seconds therefore
    // comes from the panel's own wait, and not from the adapter running out of script.
    ASSERT_TRUE(reaches(PhaseKind::ended, 5000));
    EXPECT_EQ(status(), "Session ended");
    EXPECT_EQ(action()->text(), "New session");
    // The rows are checked from the end: the note on why the session ended, the note of the
    // interruption, then the stopped reply. A row for the held message, or one for late chunks,
    // would shift these places.
    const QList<TranscriptRow*> rows = transcript->rows();
    EXPECT_EQ(rows.last()->textLabel()->fullText(), ACPSessionController::turnNeverEndedHeldNote);
    EXPECT_EQ(rows[rows.size() - 2]->item().text, ACPSessionController::interruptedNote)
        << "the message that never went is drawn as sent";
    EXPECT_EQ(rows[rows.size() - 3], transcript->row(stoppedReply)) << "late chunks joined a later row";
    // The words are still where they were typed, ready for a new session.
    EXPECT_EQ(field()->toPlainText(), "Now the tests");
    EXPECT_EQ(panel()->model().draft(), "Now the tests");
    action()->click();
    EXPECT_NE(phase(), PhaseKind::ended);
    // Starting the new session does not send the draft: the user still decides whether the words
    // go.
    EXPECT_EQ(field()->toPlainText(), "Now the tests");
    // Counted right after the click, before the event loop runs again, so a prompt of the new
    // session is not among them.
    int prompts = 0;
    for (const QJsonObject& message : received())
        prompts += method(message) == "session/prompt";
    EXPECT_EQ(prompts, 1) << "the message went while the stopped turn went on";
}

// A burst of chunks from the agent shows without holding the window, and a
// board tool's permission request in the middle of it is answered at once.
TEST_F(RunPanelTest, ABurstShowsWithoutHoldingTheWindowAndBoardToolsAreAnsweredOnTheWay) {
    // The chunks follow each other without a pause, so the panel has to take them as fast as the
    // adapter can write them.
    QStringList commands = handshake() + QStringList{"read", "read"};
    QString expected;
    for (int i = 1; i <= 2000; ++i) {
        // Four backslashes in this ordinary literal are two in the script, and one of those is
        // left for the JSON, which reads it as a line break. Step 1 thus arrives with its marks
        // and is expected as "- Step 1: check the set-up notes".
        const QString line = QString("- Step %1: *check* the `set-up` notes\\\\n").arg(i);
        commands += chunk(line);
        expected += QString("- Step %1: check the set-up notes\n").arg(i);
        // The request comes with 500 chunks still to follow. Both stamps are taken by the adapter,
        // one before it asks and one once it has read the answer, so their difference is the time
        // the agent waited. No button is clicked here, so the answer has to come from the
        // controller.
        if (i == 1500)
            commands += QStringList{"stamp asked",
                                    permission(80, R"({"toolCallId":"b1","title":"mcp__vantle-local__move_task"})"),
                                    "read", "stamp answered"};
    }
    script(commands + QStringList{reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::running));
    // The GUI thread's longest gap while the burst streams.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    // A tick is due every millisecond while the event loop turns. Whatever holds the GUI thread
    // delays the next one, and restart() returns that delay while beginning the next measurement.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    // restart() needs a timer that is already running, so this comes before the ticker.
    sinceTick.start();
    ticker.start();
    // Twice the usual time, as the whole burst has to stream first. The polling also turns the
    // event loop that the ticker depends on.
    ASSERT_TRUE(reaches(PhaseKind::ready, 60000));
    ticker.stop();

    const qint64 asked = recordedNumber("asked");
    const qint64 answered = recordedNumber("answered");
    // Without a first stamp the difference below would mean nothing.
    ASSERT_GT(asked, 0);
    std::printf("board tool answered after %lld ms of the burst; the GUI thread's longest gap %lld ms\n",
                qlonglong(answered - asked), qlonglong(longestGap));
    EXPECT_LT(answered - asked, 1000) << "the answer waited for the stream";
    EXPECT_TRUE(controller()->pendingPermissions().isEmpty());
    AgentTextView* text = panel()->transcript()->rows().last()->agentText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return text->isDrawn(); }));
    // The last line break waits for text after it.
    EXPECT_EQ(text->document()->toPlainText().toStdString(), expected.chopped(1).toStdString());
    // The bound is wide: it catches a window that freezes during the burst, not small delays on a
    // busy machine.
    EXPECT_LT(longestGap, 1000);
}

// The adapter never answers, so the run is caught before there is a session. Stopping then ends
// the run altogether, unlike a stop during a turn, which leaves the session open.
TEST_F(RunPanelTest, StopWhileLaunchingStopsTheAdapterAndKeepsTheTranscript) {
    // No handshake: the script records its process id and sleeps, which holds the panel in the
    // launching phase.
    script({"pid", "sleep 5000"});
    open({});
    EXPECT_EQ(panel()->model().workspace(), AppPaths::homeDir()) << "nothing remembered, nothing registered";
    EXPECT_EQ(panel()->header()->workspaceButton()->text(), "~");
    ASSERT_EQ(phase(), PhaseKind::launching);
    EXPECT_EQ(status(), "Connecting to Claude Code");
    EXPECT_TRUE(panel()->transcript()->placeholder()->isVisible());
    EXPECT_FALSE(panel()->transcript()->workingRow()->isVisible());
    EXPECT_EQ(action()->text(), "Stop");
    // The process has to be running before the stop, or there would be nothing for the reaping
    // check to look at.
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }));
    test::saveScreenshots(panel(), "launching");
    const qint64 adapter = recordedNumber("pid");

    action()->click();
    EXPECT_EQ(phase(), PhaseKind::ended);
    // The controller lets go of the client at once, before the process itself is gone.
    EXPECT_EQ(controller()->client(), nullptr);
    // The stop reaps the adapter off the GUI thread.
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); }));
    EXPECT_EQ(status(), "Session ended");
    EXPECT_EQ(action()->text(), "New session");
    EXPECT_EQ(action()->buttonStyle().kind(), ButtonStyle::Kind::primary);
    EXPECT_EQ(field()->placeholderText(), "Session ended \u2014 start a new one to keep going");
    EXPECT_TRUE(panel()->transcript()->placeholder()->isVisible());
}

// Covers the recovery view from its first showing to its replacement: copying the command, opening
// a terminal, then a retry that fails in the same way and gets a view of its own.
TEST_F(RunPanelTest, ASignInPhraseShowsTheRecoveryAndRetryStartsAgain) {
    // The test of a failed run uses the same error code, -32000, with another message and ends in
    // the failed phase. It is the wording that makes this one a sign-in problem.
    script(handshake() + QStringList{"read", "read",
                                     R"(out {"jsonrpc":"2.0","id":4,"error":{"code":-32000,)"
                                     R"("message":"Not logged in · Please run /login"}})",
                                     "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::needsAuth));
    AuthRecoveryView* recovery = panel()->recoveryView();
    ASSERT_NE(recovery, nullptr);
    EXPECT_TRUE(recovery->isVisible());
    // The recovery takes the place of the transcript and the composer, while the header stays.
    EXPECT_FALSE(panel()->transcript()->isVisible());
    EXPECT_FALSE(panel()->composer()->isVisible());
    EXPECT_TRUE(panel()->header()->isVisible());
    EXPECT_EQ(status(), "Sign-in needed");
    EXPECT_TRUE(panel()->header()->statusDot()->color() == Theme::danger());
    EXPECT_EQ(recovery->detailLabel()->fullText(), "Not logged in \u00b7 Please run /login");
    test::saveScreenshots(panel(), "needsAuth");

    // Copy, twice: the command stays on the clipboard and the button on "Copied".
    QApplication::clipboard()->setText("something else");
    recovery->copyButton()->click();
    // A second click must not turn the button back to "Copy", nor replace what the clipboard
    // holds.
    recovery->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "claude");
    EXPECT_EQ(recovery->copyButton()->text(), "Copied");
    test::saveScreenshots(panel(), "needsAuth-copied");

    // The user's terminal starts as a program of its own, without a shell.
    const QString terminalBin = test::scratchDir("terminal-bin");
    const QString marker = test::sandboxRoot() + "/terminal-started";
    test::writeScript(terminalBin + "/x-terminal-emulator", "echo \"$#\" > '" + marker.toUtf8() + "'\n");
    qputenv("PATH", (terminalBin + ":/usr/bin:/bin").toUtf8());
    recovery->terminalButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }));
    EXPECT_EQ(test::readLines(marker), QStringList{"0"});

    // Retry starts a fresh run; a new failure makes the view anew ("Copy").
    QFile::remove(recordPath);
    // The wording differs from the first failure, so the new detail text can be told from one left
    // over, and a second sign-in phrase is covered.
    script(handshake() + QStringList{"read", "read",
                                     R"(out {"jsonrpc":"2.0","id":4,"error":{"code":-32000,)"
                                     R"("message":"OAuth session expired"}})",
                                     "sleep 5000"});
    // The retry takes the view away, so the recovery pointer is not used after this line; the
    // panel is asked for its new view instead.
    recovery->retryButton()->click();
    EXPECT_EQ(phase(), PhaseKind::launching);
    EXPECT_EQ(panel()->recoveryView(), nullptr);
    EXPECT_TRUE(panel()->transcript()->isVisible());
    ASSERT_TRUE(reaches(PhaseKind::needsAuth));
    ASSERT_NE(panel()->recoveryView(), nullptr);
    EXPECT_EQ(panel()->recoveryView()->copyButton()->text(), "Copy");
    EXPECT_EQ(panel()->recoveryView()->detailLabel()->fullText(), "OAuth session expired");
}

// A failure keeps the transcript and adds a banner, and both the banner's "Retry" and the
// composer's "New session" start a run. Each restart is preceded by its own script.
TEST_F(RunPanelTest, AFailedRunShowsItsMessageAndRetryRestarts) {
    // Pasted into the JSON unescaped, so it must hold no quotes. It is long enough to need more
    // than one line of the banner.
    const QString message = "The adapter could not reach the model service after several attempts; "
                            "check the network connection and the proxy settings, then try again.";
    script(handshake() + QStringList{"read", "read",
                                     R"(out {"jsonrpc":"2.0","id":4,"error":{"code":-32000,"message":")" + message +
                                         R"("}})",
                                     "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::failed));
    FailureBanner* banner = panel()->failureBanner();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->messageLabel()->fullText(), message);
    const int lineHeight = QFontMetrics(banner->messageLabel()->font()).height();
    // The label wraps once the layout has given it a width, so its height is polled until it
    // reaches two lines.
    EXPECT_TRUE(test::waitUntil([&] { return banner->messageLabel()->height() >= 2 * lineHeight; }, 2000))
        << "a long message wraps over several lines: " << banner->messageLabel()->height();
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(action()->text(), "New session");
    test::saveScreenshots(panel(), "failed");

    // The revision moves when a card's session is dropped from the registry, as "End session"
    // shows in another test, so an equal number after the retry means that the entry was left
    // alone.
    const qint64 before = registry.revision();
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    banner->retryButton()->click();
    EXPECT_EQ(phase(), PhaseKind::launching);
    EXPECT_FALSE(banner->isVisible());
    ASSERT_TRUE(reaches(PhaseKind::ready));
    EXPECT_EQ(registry.revision(), before) << "a restart keeps the card's controller";

    // Ended, the old transcript stays; "New session" starts afresh.
    controller()->stop();
    EXPECT_EQ(status(), "Session ended");
    EXPECT_FALSE(panel()->transcript()->rows().isEmpty());
    test::saveScreenshots(panel(), "ended");
    script(handshake() + QStringList{"read", "read", "sleep 5000"});
    action()->click();
    EXPECT_EQ(phase(), PhaseKind::launching);
}

// Folders can change in three ways here: the current one chosen again, another from the menu, and
// one picked in the dialog. Comparing the client's address before and after tells whether the run
// was restarted.
TEST_F(RunPanelTest, WorkspaceMenuSwitchesFoldersAndTheFolderDialogDoesNotBlock) {
    const QString notes = test::scratchDir("notes");
    const QString other = test::scratchDir("other");
    const QString picked = test::scratchDir("picked");
    // Remembered for another card, so this card has no folder of its own and falls back on the
    // recent ones. The order matters: notes comes last and is therefore the most recent.
    WorkspaceMemory::rememberWorkspace(other, "another-card");
    WorkspaceMemory::rememberWorkspace(notes, "another-card");
    script(handshake() + QStringList{"pid", "read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({workspace, notes});
    EXPECT_EQ(panel()->model().workspace(), notes) << "the last used folder comes before the registered ones";
    ASSERT_TRUE(reaches(PhaseKind::ready));
    RunPanelHeader* header = panel()->header();
    EXPECT_EQ(header->workspaceButton()->toolTip(), "Workspace: " + notes);
    EXPECT_EQ(header->workspaceButton()->accessibleName(), "Workspace: notes");

    header->workspaceMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    // The registered folders come first in the order given, then recent ones that are not
    // registered. notes is both and is listed once.
    EXPECT_EQ(menuTexts(header->workspaceMenu()), (QStringList{"workspace", "notes", "other", "--", "Choose folder\u2026"}));
    // The icon marks the current folder, so notes has one and workspace has none.
    EXPECT_TRUE(menuAction(header->workspaceMenu(), "notes")->icon().isNull() == false);
    EXPECT_TRUE(menuAction(header->workspaceMenu(), "workspace")->icon().isNull());
    EXPECT_EQ(menuAction(header->workspaceMenu(), "other")->toolTip(), other);
    header->workspaceMenu()->hide();

    // The current folder again: nothing stops.
    ACPClient* client = controller()->client();
    // The client and phase are compared straight after, as a restart would have changed them
    // within the call.
    menuAction(header->workspaceMenu(), "notes")->trigger();
    EXPECT_EQ(controller()->client(), client);
    EXPECT_EQ(phase(), PhaseKind::ready);

    // Another folder: remembered, and the run starts over there.
    const qint64 firstAdapter = recordedNumber("pid");
    // receivedMethod() returns the first match, so the old record has to go or it would give the
    // first run's session/new. The old process id was read from it just before.
    QFile::remove(recordPath);
    menuAction(header->workspaceMenu(), "other")->trigger();
    EXPECT_EQ(panel()->model().workspace(), other);
    EXPECT_EQ(header->workspaceButton()->text(), "other");
    // Asked with no registered folders, so the answer can only come from what was remembered.
    EXPECT_EQ(WorkspaceMemory::initialWorkspace(card().id, {}), other);
    EXPECT_EQ(WorkspaceMemory::recentWorkspaces().first(), other);
    // The old adapter is reaped off the GUI thread.
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(firstAdapter); }));
    ASSERT_TRUE(reaches(PhaseKind::ready));
    EXPECT_EQ(receivedMethod("session/new")->value("params").toObject().value("cwd").toString(), other);

    // The dialog opens and returns at once; cancelling changes nothing.
    client = controller()->client();
    header->workspaceMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    // trigger() returns with the dialog still open. A dialog that ran its own event loop would
    // hold the test here.
    menuAction(header->workspaceMenu(), "Choose folder\u2026")->trigger();
    header->workspaceMenu()->hide();
    QFileDialog* dialog = header->folderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Choose the folder Claude should work in for this card");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Use Folder");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    // Both sides go through QDir, so that a difference in how the path is written does not count.
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(other).absolutePath());
    dialog->reject();
    EXPECT_EQ(panel()->model().workspace(), other);
    EXPECT_EQ(controller()->client(), client);

    // Confirming a folder switches to it.
    header->pickWorkspaceFolder();
    ASSERT_TRUE(test::waitUntil([&] { return header->folderDialog() && header->folderDialog()->isVisible(); }));
    script(handshake() + QStringList{"read", "read", "sleep 5000"});
    header->folderDialog()->selectFile(picked);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. It is
    // also a slot, which makes that possible.
    QMetaObject::invokeMethod(header->folderDialog(), "accept");
    EXPECT_EQ(panel()->model().workspace(), picked);
    // The run was started over in the picked folder, which the new client shows.
    EXPECT_NE(controller()->client(), client);
}

// The controller and its client are followed through closing and reopening the panel, which must
// leave them alone, and then through "End session", which must drop them.
TEST_F(RunPanelTest, ModeAndSessionMenusAndClosingLeavesTheRunGoing) {
    // A reply, so that the run has something to show again.
    script(handshake() + QStringList{"read", "read", chunk("Reading the card."), reply(4, R"({"stopReason":"end_turn"})"),
                                     "read", "sleep 5000"});
    open({workspace}, std::nullopt);
    RunPanelHeader* header = panel()->header();
    // The modes come with the adapter's answer to session/new, so there is nothing to offer before
    // that.
    EXPECT_FALSE(header->modeButton()->isVisible()) << "no modes reported yet";
    ASSERT_TRUE(reaches(PhaseKind::ready));
    EXPECT_EQ(receivedMethod("session/new")->value("params").toObject().value("mcpServers").toArray(), QJsonArray{})
        << "without the local server the session has no server entry";

    EXPECT_TRUE(header->modeButton()->isVisible());
    EXPECT_EQ(header->modeButton()->text(), "Accept Edits");
    EXPECT_EQ(header->modeButton()->accessibleName(), "Permission mode: Accept Edits");
    EXPECT_EQ(header->modeButton()->toolTip(), "How much Claude may do without asking");
    header->modeMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(menuTexts(header->modeMenu()), (QStringList{"Always Ask", "Accept Edits", "Plan Mode"}));
    EXPECT_EQ(menuAction(header->modeMenu(), "Plan Mode")->toolTip(), "Plan first");
    menuAction(header->modeMenu(), "Plan Mode")->trigger();
    header->modeMenu()->hide();
    // The button changes at once, before the adapter has read the request.
    EXPECT_EQ(header->modeButton()->text(), "Plan Mode");
    // The run's start sends a session/set_mode too, but a prompt follows it. One in the last place
    // is therefore the one from the menu.
    ASSERT_TRUE(test::waitUntil([&] { return method(received().last()) == "session/set_mode"; }));
    EXPECT_EQ(received().last().value("params").toObject().value("modeId").toString(), "plan");

    header->sessionMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(menuTexts(header->sessionMenu()), (QStringList{"Start over", "End session"}));
    header->sessionMenu()->hide();
    EXPECT_EQ(header->sessionButton()->accessibleName(), "Session actions");

    // Closing leaves the run; a new panel for the card shows it as it is.
    ACPSessionController* running = controller();
    ACPClient* client = running->client();
    // A copy, so that it still shows the state before the panel was closed.
    const auto transcript = running->transcript();
    header->closeButton()->click();
    EXPECT_TRUE(host->closed);
    // Destroys the panel. The running pointer stays good because the registry, and not the panel,
    // keeps the controller.
    host.reset();
    EXPECT_EQ(running->client(), client);
    EXPECT_EQ(running->phase().kind, PhaseKind::ready);

    // This time a server is offered, but the card already has a running session, so the panel
    // joins that one and starts nothing.
    open({workspace});
    EXPECT_EQ(controller(), running);
    EXPECT_EQ(controller()->client(), client) << "nothing was started again";
    ASSERT_EQ(panel()->transcript()->rows().size(), transcript.size());
    EXPECT_EQ(panel()->transcript()->rows().first()->item(), transcript.first());
    EXPECT_EQ(status(), "Ready \u2014 type to continue");

    // "End session" forgets the card's session and closes the panel.
    const qint64 revision = registry.revision();
    // Fetched again, as the earlier header went with the first panel.
    header = panel()->header();
    header->sessionMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    menuAction(header->sessionMenu(), "End session")->trigger();
    EXPECT_TRUE(host->closed);
    EXPECT_EQ(registry.revision(), revision + 1);
    EXPECT_FALSE(registry.isRunning(card().id));
    // Deferred deletions normally wait for the event loop. They are carried out here, so that the
    // null check below finds the controller gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel()->model().controller(), nullptr) << "the registry let go of it";
}

// Folder names and the agent's mode descriptions are outside text: their
// tooltips show them as typed, never as markup.
TEST_F(RunPanelTest, TooltipsShowFoldersAndModeDescriptionsAsTyped) {
    // The slashes in the closing tags split this into nested folders. The tooltip gives the whole
    // path, so all of the markup is in it.
    const QString folder = test::scratchDir("<b>notes</b> & <i>drafts</i>");
    const QString description = "<b>Plan</b> first<br>then act";
    script(handshake(R"([{"id":"acceptEdits","name":"Accept Edits"},)"
                     R"({"id":"plan","name":"Plan Mode","description":")" +
                     description + R"("}])") +
           QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({folder});
    ASSERT_TRUE(reaches(PhaseKind::ready));
    RunPanelHeader* header = panel()->header();
    ASSERT_EQ(panel()->model().workspace(), folder);
    // shownToolTip() gives the text as the tooltip displays it, which is what has to match: the
    // property itself may hold an escaped form.
    EXPECT_EQ(test::shownToolTip(header->workspaceButton()->toolTip(), header), "Workspace: " + folder);
    header->workspaceMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    // The test registers one folder, so it is the first entry.
    QAction* entry = header->workspaceMenu()->actions().first();
    EXPECT_EQ(test::shownToolTip(entry->toolTip(), header), folder);
    header->workspaceMenu()->hide();
    header->modeMenu()->popup(header->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(test::shownToolTip(menuAction(header->modeMenu(), "Plan Mode")->toolTip(), header),
              description);
    header->modeMenu()->hide();
    // A tooltip that is plain already is left as it is.
    EXPECT_EQ(header->modeButton()->toolTip(), "How much Claude may do without asking");
}

// Each of the header's menus opens under its button, inside the panel (the
// session menu, by the right edge, opens to the left), drawn over the panel
// as the desktop shows it, in both appearances.
TEST_F(RunPanelTest, HeaderMenusOpenUnderTheirButtons) {
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 5000"});
    open({workspace});
    ASSERT_TRUE(reaches(PhaseKind::ready));
    RunPanelHeader* header = panel()->header();
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    // Opens one menu in both appearances, checks where it lies and saves a picture of the panel
    // with the menu over it. When a text is offered, the menu must contain it.
    const auto picture = [&](const char* name, QWidget* button, QMenu* menu, const QString& offered = {}) {
        SCOPED_TRACE(name);
        QImage pictures[2];
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            Appearance::shared().setScheme(scheme);
            test::spin(250);
            // The press alone is sent, without a release: the menu is expected to open on it.
            QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
            ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
            EXPECT_FALSE(menuTexts(menu).isEmpty());
            // A menu is a window of its own with its geometry in screen coordinates, so the
            // panel's rectangle is turned into those as well.
            const QRect inPanel(panel()->mapToGlobal(QPoint(0, 0)), panel()->size());
            EXPECT_TRUE(inPanel.contains(menu->geometry()))
                << "the menu at " << menu->geometry().x() << "," << menu->geometry().y() << " "
                << menu->width() << "x" << menu->height() << " passes the panel's edge";
            // The menu's top must be level with the button's lower edge or below it, so that it
            // does not cover the button.
            EXPECT_GE(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
            if (!offered.isEmpty()) {
                EXPECT_TRUE(menuTexts(menu).contains(offered)) << menuTexts(menu).join(", ").toStdString();
            }
            const QImage shownMenu = test::settledGrab(*menu);
            const QImage shownPanel = panel()->grab().toImage();
            // The menu may reach past the panel's edge: the picture holds both.
            const QRect menuRect(panel()->mapFromGlobal(menu->pos()), shownMenu.size());
            // The smallest rectangle around both. For a menu starting 5 pixels left of the panel
            // it begins at x = -5; subtracting that puts the panel at x = 5 in the image and the
            // menu at 0.
            const QRect whole = QRect(QPoint(0, 0), shownPanel.size()).united(menuRect);
            QImage image(whole.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.drawImage(-whole.topLeft(), shownPanel);
            painter.drawImage(menuRect.topLeft() - whole.topLeft(), shownMenu);
            painter.end();
            // Closed before the next appearance, or the wait for a visible menu would pass on this
            // one without a new press.
            menu->hide();
            const QString path = dir + QStringLiteral("agent-run-panel-menu-") + QString::fromLatin1(name) +
                                 (scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            pictures[scheme == ColorScheme::dark ? 0 : 1] = image;
        }
        // Equal pictures would mean that the change of appearance never reached the panel or the
        // menu.
        EXPECT_NE(pictures[0], pictures[1]);
    };
    picture("workspace", header->workspaceButton(), header->workspaceMenu());
    picture("mode", header->modeButton(), header->modeMenu());
    picture("session", header->sessionButton(), header->sessionMenu());
    // Once the session has ended, its menu offers to clear what is left.
    controller()->stop();
    ASSERT_TRUE(reaches(PhaseKind::ended));
    // Saved under a name of its own, so that it does not replace the picture of the same menu
    // during a live session.
    picture("session-ended", header->sessionButton(), header->sessionMenu(), "Clear session");
    Appearance::shared().setScheme(ColorScheme::dark);
}

TEST_F(RunPanelTest, IdleBeforeItAppearsThenStartsOnlyAnIdleSession) {
    script(handshake() + QStringList{"read", "read", "sleep 5000"});
    // The host is built directly and not through open(), which would show it and so start the run.
    host = std::make_unique<test::PanelHost>(card(), registry, QStringList{workspace}, kServer);
    ASSERT_EQ(phase(), PhaseKind::idle);
    EXPECT_EQ(status(), "Starting\u2026");
    // Nothing is visible before the window is shown, so isVisible() would be false here whatever
    // the button's state. isVisibleTo() tells whether it would appear along with the panel.
    EXPECT_TRUE(panel()->composer()->sendButton()->isVisibleTo(panel()));
    EXPECT_FALSE(panel()->composer()->sendButton()->isEnabled());
    EXPECT_EQ(field()->placeholderText(), "Session ended \u2014 start a new one to keep going");
    EXPECT_TRUE(panel()->model().workspace().isEmpty());
    // Idle never reaches the screen: as the panel appears it picks its
    // workspace and starts, in the same turn. Its first picture is the
    // launching one.
    host->show();
    // Checked without turning the event loop: a start put off until later would still read idle
    // here.
    EXPECT_EQ(phase(), PhaseKind::launching);
    EXPECT_FALSE(panel()->model().workspace().isEmpty());
}

} // namespace
