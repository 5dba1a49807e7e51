#pragma once

#include "AISetupTool.h"

#include "agents/HarnessDefinition.h"
#include "agents/HarnessStatus.h"

#include <QList>

#include <optional>

namespace vantle {

// What the AI tools screen remembers while it is shown: the tool of the
// manual command, the tool whose set-up details are open, the counter that
// makes the rows check their tools again, and whether the manual section is
// unfolded. A new screen starts from the beginning.
class ClaudeCodeSetupState {
public:
    AISetupTool selectedTool() const { return m_selectedTool; }
    const std::optional<HarnessDefinition>& setupHarness() const { return m_setupHarness; }
    int detectionRefresh() const { return m_detectionRefresh; }
    bool showAdvanced() const { return m_showAdvanced; }

    // True when the tool changed; the screen then clears its copied flag, so
    // the copy icon never shows a check for the other tool's command.
    bool selectTool(AISetupTool tool);
    void setShowAdvanced(bool show) { m_showAdvanced = show; }
    void openDetails(const HarnessDefinition& harness) { m_setupHarness = harness; }
    // The details closed: the rows check their tools again.
    void closeDetails();

    // The rows, in order: Claude Code, then Codex.
    static QList<HarnessDefinition> harnesses() { return HarnessDefinition::all(); }
    // A ready tool needs no "Set up".
    static bool offersSetUp(const HarnessStatus& status) { return status.kind != HarnessStatus::Kind::ready; }

private:
    AISetupTool m_selectedTool = AISetupTool::claude;
    std::optional<HarnessDefinition> m_setupHarness;
    int m_detectionRefresh = 0;
    bool m_showAdvanced = false;
};

} // namespace vantle
