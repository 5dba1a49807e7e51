/*
 * Keeps the screen's choices: selecting reports real changes, and closing details advances the
 * detection counter.
 */
#include "ClaudeCodeSetupState.h"

namespace vantle {

bool ClaudeCodeSetupState::selectTool(AISetupTool tool) {
    if (tool == m_selectedTool)
        return false;
    m_selectedTool = tool;
    return true;
}

void ClaudeCodeSetupState::closeDetails() {
    m_setupHarness.reset();
    ++m_detectionRefresh;
}

} // namespace vantle
