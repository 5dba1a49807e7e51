// The run panel as a screen reader finds it: every object that takes the
// keys has a name and a role.

#include "PanelSessionFixture.h"
#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"

#include <QAccessible>
#include <QSet>
#include <QTest>
#include <QTextDocument>

using namespace vantle;

namespace {

using Phase = ACPSessionController::Phase;
using PhaseKind = Phase::Kind;
using Case = ACPSessionController::TranscriptItem::Kind::Case;

// The focusable objects under `object` that a screen reader could not name
// or tell the kind of, as "role 'name' (class)".
void namelessFocusables(QAccessibleInterface* object, QStringList& faults, int& focusables) {
    for (int i = 0; object && i < object->childCount(); ++i) {
        QAccessibleInterface* child = object->child(i);
        if (!child || child->state().invisible)
            continue;
        if (child->state().focusable) {
            ++focusables;
            const QString name = child->text(QAccessible::Name).trimmed();
            const QAccessible::Role role = child->role();
            const bool noRole = role == QAccessible::NoRole || role == QAccessible::Client ||
                                role == QAccessible::Whitespace;
            if (name.isEmpty() || noRole)
                faults << QStringLiteral("%1 '%2' (%3)")
                              .arg(int(role))
                              .arg(name, child->object() ? child->object()->metaObject()->className() : "");
        }
        namelessFocusables(child, faults, focusables);
    }
}

class RunPanelAccessibility : public test::PanelSessionFixture {
protected:
    static QString chunk(const QString& kind, const QString& text) {
        return update(R"({"sessionUpdate":")" + kind + R"(","content":{"type":"text","text":")" + text + "\"}}");
    }
    bool reaches(PhaseKind kind) const {
        return test::waitUntil([&] { return controller() && controller()->phase().kind == kind; }, 30000);
    }
    ACPSessionController* controller() const { return host->panel->model().controller(); }
};

// A screen reader reaches every control and text of the panel by name:
// the header's menus, each kind of transcript row (the replies and the
// user's words are selected with the keys), a permission's buttons, the
// composer.
TEST_F(RunPanelAccessibility, EveryFocusableObjectHasANameAndARole) {
    QString steps;
    for (int i = 1; i <= 30; ++i)
        // The script's lines read "\\" as one backslash: "\\n" reaches the JSON as "\n".
        steps += QStringLiteral("\\\\n- Step %1: *check* the set-up notes and fix what is out of date.").arg(i);
    script(handshake() +
           QStringList{"read", "read", chunk("agent_thought_chunk", "The card asks for set-up docs."),
                       chunk("agent_message_chunk", "I'll read the **README** first." + steps),
                       update(R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"Read README.md",)"
                              R"("status":"completed","rawInput":{"file_path":"README.md"}})"),
                       reply(4, R"({"stopReason":"end_turn"})"), "read",
                       chunk("agent_message_chunk", "On it."),
                       permission(60, R"({"toolCallId":"c1","name":"Bash","title":"cmake --build build"})"),
                       "sleep 30000"});
    host = std::make_unique<test::PanelHost>(card(), registry, QStringList{test::scratchDir("workspace")},
                                             std::nullopt);
    host->show();
    ASSERT_TRUE(reaches(PhaseKind::ready));
    ComposerField* field = host->panel->composer()->field();
    QTest::keyClicks(field, "Now the tests, please");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(reaches(PhaseKind::waitingForPermission));
    RunTranscriptView* transcript = host->panel->transcript();
    ASSERT_TRUE(test::waitUntil([&] {
        for (TranscriptRow* row : transcript->rows()) {
            if (row->agentText() && !row->agentText()->isDrawn())
                return false;
        }
        return true;
    }));
    // Each kind of row is there to be walked.
    QSet<int> kinds;
    for (TranscriptRow* row : transcript->rows())
        kinds.insert(int(row->item().kind.value));
    for (const Case kind : {Case::userText, Case::agentText, Case::thought, Case::toolCall})
        EXPECT_TRUE(kinds.contains(int(kind))) << int(kind);

    QStringList faults;
    int focusables = 0;
    namelessFocusables(QAccessible::queryAccessibleInterface(host->window.get()), faults, focusables);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    EXPECT_GT(focusables, 8) << "the walk missed the panel's controls";
    // A reply is read by the start of what it shows, not by all of it.
    AgentTextView* reply = nullptr;
    for (TranscriptRow* row : transcript->rows()) {
        if (row->agentText() && row->item().text.contains("Step 30"))
            reply = row->agentText();
    }
    ASSERT_TRUE(reply) << [&] {
        std::string texts;
        for (const auto& item : controller()->transcript())
            texts += item.text.left(60).toStdString() + "\n";
        return texts;
    }();
    const QString name = QAccessible::queryAccessibleInterface(reply)->text(QAccessible::Name);
    ASSERT_TRUE(name.endsWith(QChar(0x2026))) << name.toStdString();
    EXPECT_TRUE(reply->document()->toPlainText().simplified().startsWith(name.chopped(1))) << name.toStdString();
    EXPECT_LE(name.size(), AgentTextView::kNameLength + 1);
}

} // namespace
