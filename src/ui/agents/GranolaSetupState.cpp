/*
 * Turns the connection attempt's state into the Granola screen's texts and tone, and moves the
 * display name between its draft and the saved setting. In texts and tone the attempt outranks the
 * stored-token flag, which decides only while the attempt is idle. The name functions are static:
 * typing writes the draft, saving drops it and writes the setting, and showing prefers the draft.
 */
#include "GranolaSetupState.h"

#include "ComposerDrafts.h"

#include "platform/Defaults.h"
#include "platform/Text.h"

namespace vantle {

// A failed attempt gives "Connection failed" even with granolaConnected true; idle with true gives
// "Connected".
QString GranolaSetupState::statusLine(bool granolaConnected) const {
    switch (m_verification) {
    case Verification::ready:
        return QStringLiteral("Connected");
    case Verification::failed:
        return QStringLiteral("Connection failed");
    case Verification::checking:
        return QStringLiteral("Connecting\u2026");
    case Verification::idle:
        break;
    }
    return granolaConnected ? QStringLiteral("Connected") : QStringLiteral("Not connected");
}

SetupStatusTone GranolaSetupState::tone(bool granolaConnected) const {
    switch (m_verification) {
    case Verification::ready:
        return SetupStatusTone::success;
    case Verification::failed:
        return SetupStatusTone::warning;
    case Verification::checking:
        return SetupStatusTone::checking;
    case Verification::idle:
        break;
    }
    return granolaConnected ? SetupStatusTone::success : SetupStatusTone::neutral;
}

QString GranolaSetupState::hint(bool granolaConnected) const {
    switch (m_verification) {
    case Verification::ready:
        return QStringLiteral("Connected. Tap Get tasks to import your action items.");
    case Verification::failed:
        // Filled by fail(); each other change of state clears it.
        return m_failure;
    case Verification::checking:
        return QStringLiteral("Opening browser\u2026");
    case Verification::idle:
        break;
    }
    return granolaConnected ? QStringLiteral("Connected. Tap Get tasks to import action items from recent meetings.")
                            : QStringLiteral("Tap Connect Granola to link your account.");
}

// The stored token counts before the sign-in: connected but signed out still offers Get tasks and
// Disconnect.
GranolaSetupState::Actions GranolaSetupState::actions(bool granolaConnected, bool signedIn) {
    if (granolaConnected)
        return Actions::getTasksAndDisconnect;
    return signedIn ? Actions::connect : Actions::signIn;
}

QString GranolaSetupState::trimmedName(const QString& typed) { return text::trimmedSpacesAndTabs(typed); }

void GranolaSetupState::saveDisplayName(const QString& typed, Defaults& defaults) {
    // The draft has to go, or shownDisplayName would go on preferring it to the name saved below.
    ComposerDrafts::fields().setDraft(QLatin1String(kTypedNameKey), {});
    const QString name = trimmedName(typed);
    // "  Alex " is stored as "Alex"; three blanks trim to nothing and remove the key.
    if (name.isEmpty())
        defaults.remove(QLatin1String(kDisplayNameKey));
    else
        defaults.setString(QLatin1String(kDisplayNameKey), name);
}

QString GranolaSetupState::storedDisplayName(Defaults& defaults) {
    return defaults.string(QLatin1String(kDisplayNameKey)).value_or(QString());
}

// Compared untrimmed, so "Alex " over a stored "Alex" is still kept as a draft.
void GranolaSetupState::keepTypedName(const QString& typed, Defaults& defaults) {
    // The stored name as it stands needs no keeping.
    ComposerDrafts::fields().setDraft(QLatin1String(kTypedNameKey),
                                      typed == storedDisplayName(defaults) ? QString() : typed);
}

QString GranolaSetupState::shownDisplayName(Defaults& defaults) {
    const QString kept = ComposerDrafts::fields().draft(QLatin1String(kTypedNameKey));
    return kept.isEmpty() ? storedDisplayName(defaults) : kept;
}

} // namespace vantle
