/*
 * Pins what the run panel shows for a given state, by calling RunPanelModel's static functions
 * with plain values; no widget or session is created. A table runs each phase through the status,
 * colour, composer and button functions together, so that they agree about one phase. The other
 * tests cover the workspace and mode menus, tool calls, permission options, the hint for queued
 * requests and the composer's keys.
 */
#include "ui/agents/RunPanelModel.h"

#include "agents/WorkspaceMemory.h"
#include "platform/AppPaths.h"
#include "ui/components/Theme.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Model = RunPanelModel;
using Phase = Model::Phase;
using Kind = Phase::Kind;
using Control = Model::TrailingControl;

// Four phases expect this text: needsAuth, failed, ended, and also idle, although its status reads
// as starting.
const QString kEndedPlaceholder = "Session ended \u2014 start a new one to keep going";

// What the panel shows for one phase. Rows are filled by position, and recovery, banner and
// working are three bools side by side, so a swapped pair would still compile and only fail as a
// wrong expectation.
struct PhaseRow {
    Phase phase;
    const char* status;
    ThemeColor dot;
    bool recovery;
    bool banner;
    bool working;
    QString placeholder;
    // Stop goes with launching, running and waitingForPermission; newSession with failed and
    // ended. Idle expects send even though its composer is disabled, and needsAuth has no control,
    // only the recovery.
    Control control;
    // "End session" while the session is launching, running, waiting or ready; "Clear session" for
    // the other four phases.
    const char* sessionAction;
};

TEST(RunPanelModel, WhatEachPhaseShows) {
    const QList<PhaseRow> table{
        {Phase::needsAuth("Please run /login"), "Sign-in needed", Theme::danger(), true, false, false,
         kEndedPlaceholder, Control::none, "Clear session"},
        {Phase::failed("Overloaded"), "Stopped", Theme::danger(), false, true, false, kEndedPlaceholder,
         Control::newSession, "Clear session"},
        {Phase::of(Kind::idle), "Starting\u2026", Theme::textTertiary(), false, false, false, kEndedPlaceholder,
         Control::send, "Clear session"},
        {Phase::of(Kind::launching), "Connecting to Claude Code", Theme::accentLime(), false, false, false,
         "Claude is working\u2026", Control::stop, "End session"},
        {Phase::of(Kind::running), "Working\u2026", Theme::accentLime(), false, false, true,
         "Claude is working\u2026", Control::stop, "End session"},
        {Phase::of(Kind::waitingForPermission), "Needs your approval", Theme::warning(), false, false, false,
         "Waiting for your approval\u2026", Control::stop, "End session"},
        {Phase::of(Kind::ready), "Ready \u2014 type to continue", Theme::emerald(), false, false, false,
         "Reply to Claude\u2026", Control::send, "End session"},
        {Phase::of(Kind::ended), "Session ended", Theme::textTertiary(), false, false, false, kEndedPlaceholder,
         Control::newSession, "Clear session"},
    };
    for (const PhaseRow& row : table) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(Model::statusText(row.phase), QString::fromUtf8(row.status));
        EXPECT_TRUE(Model::statusColor(row.phase) == row.dot);
        // While a stopped turn ends, a going session says so.
        const bool goingOn = row.phase.kind == Kind::ready || row.phase.kind == Kind::running;
        // The second argument says a stopped turn is still ending. It changes ready and running
        // only: ready then reads "Stopping…" in the warning colour, while waitingForPermission
        // keeps "Needs your approval" and its own colour.
        EXPECT_EQ(Model::statusText(row.phase, true), goingOn ? "Stopping\u2026" : QString::fromUtf8(row.status));
        EXPECT_TRUE(Model::statusColor(row.phase, true) == (goingOn ? Theme::warning() : row.dot));
        EXPECT_EQ(Model::showsRecovery(row.phase), row.recovery);
        EXPECT_EQ(Model::showsFailureBanner(row.phase), row.banner);
        EXPECT_EQ(Model::showsWorkingRow(row.phase), row.working);
        EXPECT_FALSE(Model::showsWorkingRow(row.phase, true)) << "a held message runs nothing yet";
        EXPECT_EQ(Model::composerPlaceholder(row.phase), row.placeholder);
        EXPECT_EQ(Model::trailingControl(row.phase), row.control);
        EXPECT_EQ(Model::endSessionTitle(row.phase), QString::fromUtf8(row.sessionAction));
        // Only a ready run takes a message, and only a non-blank one.
        const bool ready = row.phase.kind == Kind::ready;
        EXPECT_EQ(Model::composerEnabled(row.phase), ready);
        EXPECT_EQ(Model::canSend(row.phase, "next step"), ready);
        EXPECT_FALSE(Model::canSend(row.phase, " \n\t "));
    }
}

TEST(RunPanelModel, TrailingControlsTextsAndStyles) {
    EXPECT_EQ(Model::trailingTitle(Control::stop), "Stop");
    EXPECT_EQ(Model::trailingToolTip(Control::stop), "Stop what Claude is doing. The session stays open.");
    EXPECT_EQ(Model::trailingStyle(Control::stop).kind(), ButtonStyle::Kind::secondary);
    EXPECT_EQ(Model::trailingTitle(Control::newSession), "New session");
    EXPECT_EQ(Model::trailingToolTip(Control::newSession), "Start a fresh session on this card");
    EXPECT_EQ(Model::trailingStyle(Control::newSession).kind(), ButtonStyle::Kind::primary);
    EXPECT_EQ(Model::trailingStyle(Control::newSession).size(), ThemedButtonSize::compact);
}

TEST(RunPanelModel, WorkspaceMenuListsRegisteredThenRecentFoldersOnce) {
    const QString home = AppPaths::homeDir();
    // "/v/work" is both registered and recent, so it is listed once, at its registered place, and
    // marked as the current folder. Home is named "~". "/r/old/" keeps its closing slash in the
    // path, but its name is read without it, as "old".
    const auto entries =
        Model::workspaceEntries({"/v/notes", "/v/work"}, {"/v/work", home, "/r/old/"}, "/v/work");
    const QList<Model::WorkspaceEntry> expected{
        {"/v/notes", "notes", false},
        {"/v/work", "work", true},
        {home, "~", false},
        {"/r/old/", "old", false},
    };
    EXPECT_EQ(entries, expected);
    // The current folder alone adds no entry: it only marks one that a list already holds.
    EXPECT_TRUE(Model::workspaceEntries({}, {}, home).isEmpty());
}

TEST(RunPanelModel, ModeEntriesKeepTheAgentsOrderAndMarkTheCurrentOne) {
    const QList<ACPSessionMode> modes{{"default", "Always Ask", ""}, {"plan", "Plan Mode", "Plan first"}};
    const QList<Model::ModeEntry> expected{{"default", "Always Ask", "", false},
                                           {"plan", "Plan Mode", "Plan first", true}};
    EXPECT_EQ(Model::modeEntries(modes, "plan"), expected);
    // A current mode the agent did not list leaves the first entry unmarked; there is no falling
    // back to it.
    EXPECT_FALSE(Model::modeEntries(modes, "acceptEdits")[0].isCurrent);
}

TEST(RunPanelModel, ToolCallSymbolsColoursAndDetail) {
    struct Row {
        const char* status;
        const char* symbol;
        bool emerald;
    };
    // Statuses match exactly, case included, so "Completed" gets the same plain circle as an empty
    // one. A failed call has its own symbol but shares the secondary colour with the unfinished
    // ones.
    for (const Row& row : {Row{"completed", "checkmark.circle.fill", true}, Row{"failed", "xmark.circle", false},
                           Row{"in_progress", "circle.dotted", false}, Row{"pending", "circle", false},
                           Row{"Completed", "circle", false}, Row{"", "circle", false}}) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(Model::toolStatusSymbol(row.status), row.symbol);
        EXPECT_TRUE(Model::toolStatusColor(row.status) == (row.emerald ? Theme::emerald() : Theme::textSecondary()));
    }
    using Item = Model::Item;
    const auto call = [](std::optional<QString> detail) {
        return Item{"tool-1", Item::Kind::toolCall("pending"), "Read file", std::move(detail)};
    };
    EXPECT_EQ(Model::toolCallDetail(call(QString("src/a.cpp"))), QString("src/a.cpp"));
    // A detail equal to the title is dropped, as it would show the same words twice.
    EXPECT_EQ(Model::toolCallDetail(call(QString("Read file"))), std::nullopt);
    EXPECT_EQ(Model::toolCallDetail(call(std::nullopt)), std::nullopt);
}

TEST(RunPanelModel, AllowOptionsAreThoseWhoseKindBeginsWithLowerCaseAllow) {
    const auto option = [](const char* kind) { return ACPPermissionRequest::Option{"id", "name", kind}; };
    EXPECT_TRUE(Model::isAllowOption(option("allow_once")));
    EXPECT_TRUE(Model::isAllowOption(option("allow_always")));
    // Only the prefix counts, so a kind that merely starts with the letters passes too.
    EXPECT_TRUE(Model::isAllowOption(option("allowance")));
    EXPECT_FALSE(Model::isAllowOption(option("Allow_once")));
    EXPECT_FALSE(Model::isAllowOption(option("reject_once")));
    EXPECT_FALSE(Model::isAllowOption(option("")));
}

// Requests queued behind the shown one, counted once per request id (the
// agent may repeat one).
TEST(RunPanelModel, TheHintCountsRequestsWaitingBehindTheFirst) {
    // Only the id differs between these requests, since the count depends on nothing else.
    const auto pending = [](std::initializer_list<qint64> ids) {
        QList<ACPPermissionRequest> list;
        for (qint64 id : ids)
            list.append(ACPPermissionRequest{id, "t", "t", std::nullopt, {}, std::nullopt});
        return list;
    };
    struct Row {
        QList<ACPPermissionRequest> pending;
        int more;
        QString text;
    };
    // The count is the distinct ids less the first one's. For 7, 8, 9, 8 that is three ids less
    // one, so 2; for 7, 7 it is 0, as the repeat is the shown request itself.
    const Row rows[] = {
        {pending({}), 0, ""},
        {pending({7}), 0, ""},
        {pending({7, 7}), 0, ""},
        {pending({7, 8}), 1, "1 more request waiting"},
        {pending({7, 8, 9, 8}), 2, "2 more requests waiting"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Model::requestsWaitingBehindFirst(row.pending), row.more);
        // Zero gives an empty text, so no hint reads "0 more", and one takes the singular.
        EXPECT_EQ(Model::waitingRequestsText(row.more), row.text);
    }
}

TEST(RunPanelModel, ReturnSendsAndModifiedReturnBreaksTheLine) {
    using Key = Model::ComposerKey;
    EXPECT_EQ(Model::composerKey(Qt::Key_Return, Qt::NoModifier), Key::send);
    // The number pad's Enter arrives with KeypadModifier set, so sending can't depend on there
    // being no modifier at all. Only modifiers such as Shift and Alt turn the key into a line
    // break.
    EXPECT_EQ(Model::composerKey(Qt::Key_Enter, Qt::KeypadModifier), Key::send);
    EXPECT_EQ(Model::composerKey(Qt::Key_Return, Qt::ShiftModifier), Key::newline);
    EXPECT_EQ(Model::composerKey(Qt::Key_Return, Qt::AltModifier), Key::newline);
    EXPECT_EQ(Model::composerKey(Qt::Key_A, Qt::NoModifier), Key::other);
}

} // namespace
