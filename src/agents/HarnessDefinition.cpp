/*
 * Supplies the fixed descriptions of the supported agent tools as plain values, built anew on each
 * call.
 */
#include "HarnessDefinition.h"

namespace vantle {

HarnessDefinition HarnessDefinition::claudeCode() {
    // The values are matched to the struct's fields by position; as most are strings, reordering
    // the fields without changing both initialisers would still compile but mix up commands,
    // labels and hints.
    return HarnessDefinition{
        QStringLiteral("claude"),
        QStringLiteral("Claude Code"),
        QStringLiteral("claude"),
        {QStringLiteral("claude-agent-acp"), QStringLiteral("claude-code-acp")},
        QStringLiteral("npm install -g @agentclientprotocol/claude-agent-acp"),
        QStringLiteral("Install the Claude Code CLI from claude.ai/code, then sign in once."),
    };
}

HarnessDefinition HarnessDefinition::codex() {
    return HarnessDefinition{
        QStringLiteral("codex"),
        QStringLiteral("Codex"),
        QStringLiteral("codex"),
        {QStringLiteral("codex-acp")},
        QStringLiteral("npm install -g @agentclientprotocol/codex-acp"),
        QStringLiteral("Install the Codex CLI from developers.openai.com/codex, then sign in once."),
    };
}

QList<HarnessDefinition> HarnessDefinition::all() { return {claudeCode(), codex()}; }

} // namespace vantle
