/*
 * Turns the detected state of a tool into what the interface shows for it. A status comes from the
 * current detector on each call and is never kept here, so callers decide how long a result stays
 * in use. HarnessPresentation::of() looks only at the status kind, and the accessible name takes
 * its word from that same mapping, so the spoken and the painted badge agree.
 */
#include "HarnessPresentation.h"

#include "agents/HarnessDetector.h"
#include "ui/components/Theme.h"

namespace vantle {

HarnessStatus harnessStatus(const HarnessDefinition& harness) { return HarnessDetector::current().status(harness); }

bool anyHarnessReady(const QList<HarnessDefinition>& harnesses, const HarnessStatusCheck& check) {
    for (const HarnessDefinition& harness : harnesses) {
        // An empty function passed as `check` throws std::bad_function_call at the first entry;
        // leaving the argument out uses harnessStatus().
        if (check(harness).kind == HarnessStatus::Kind::ready)
            return true;
    }
    return false;
}

HarnessPresentation HarnessPresentation::of(const HarnessStatus& status) {
    // There is no default label: a kind without a case of its own would fall through to the NOT
    // FOUND look below.
    switch (status.kind) {
    case HarnessStatus::Kind::ready:
        // The values fill the struct by position, so reordering fields of the same type in the
        // header would still compile but swap tile and row texts or colours.
        return {QStringLiteral("READY"),
                Theme::accentLime(),
                Theme::onAccent(),
                QStringLiteral("Signed in and ready. No extra setup."),
                QStringLiteral("Signed in and connected. Run cards from the board with the play button."),
                Theme::accentLime(),
                Theme::onAccent()};
    case HarnessStatus::Kind::adapterMissing:
        return {QStringLiteral("INSTALL"),
                Theme::accentWash(),
                Theme::accentText(),
                QStringLiteral("CLI detected; ACP adapter missing."),
                QStringLiteral("CLI detected; ACP adapter missing \u2014 one click to install."),
                Theme::washStrong(),
                Theme::textSecondary()};
    case HarnessStatus::Kind::cliMissing:
        break;
    }
    return {QStringLiteral("NOT FOUND"),
            Theme::washStrong(),
            Theme::textSecondary(),
            QStringLiteral("CLI not detected on this computer."),
            QStringLiteral("CLI not detected on this computer."),
            Theme::washStrong(),
            Theme::textSecondary()};
}

QString harnessSymbol(const HarnessDefinition& harness) {
    return harness.id == QLatin1String("claude") ? QStringLiteral("asterisk") : QStringLiteral("circle.hexagongrid");
}

QString harnessTileAccessibleName(const HarnessDefinition& harness, const HarnessStatus& status) {
    return harness.label + QStringLiteral(": ") + HarnessPresentation::of(status).badgeWord;
}

} // namespace vantle
