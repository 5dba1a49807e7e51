#pragma once

#include "SetupBlocks.h"

#include <QString>

namespace vantle {

class Defaults;

// What the Granola screen shows, from its own connection attempt and the
// board's word on whether a Granola token is stored.
class GranolaSetupState {
public:
    enum class Verification { ready, failed, idle, checking };

    // The actions the access card offers, the first that applies.
    enum class Actions { getTasksAndDisconnect, connect, signIn };

    static constexpr const char* kDisplayNameKey = "granolaDisplayName";

    Verification verification() const { return m_verification; }
    const QString& failureMessage() const { return m_failure; }

    void startChecking() { set(Verification::checking); }
    void succeed() { set(Verification::ready); }
    void cancel() { set(Verification::idle); }
    void fail(const QString& message) {
        m_verification = Verification::failed;
        m_failure = message;
    }
    void reset() { set(Verification::idle); }

    QString statusLine(bool granolaConnected) const;
    SetupStatusTone tone(bool granolaConnected) const;
    QString hint(bool granolaConnected) const;
    static Actions actions(bool granolaConnected, bool signedIn);
    bool connectEnabled() const { return m_verification != Verification::checking; }

    // The name as it is saved: without blanks and tabs at both ends.
    static QString trimmedName(const QString& typed);
    // Whether "Save" shows for what is typed.
    static bool offersSave(const QString& typed) { return !trimmedName(typed).isEmpty(); }
    // Saves the trimmed name, or removes the stored one when nothing is left.
    // Also lets go of the name kept while it was typed.
    static void saveDisplayName(const QString& typed, Defaults& defaults);
    static QString storedDisplayName(Defaults& defaults);
    // A name being typed is kept on disk (ComposerDrafts::fields()) until it
    // is saved, so a crash loses at most its last second: the field shows it
    // again, else the stored name.
    static void keepTypedName(const QString& typed, Defaults& defaults);
    static QString shownDisplayName(Defaults& defaults);
    static constexpr const char* kTypedNameKey = "granolaDisplayName";

private:
    void set(Verification verification) {
        m_verification = verification;
        m_failure.clear();
    }

    Verification m_verification = Verification::idle;
    QString m_failure;
};

} // namespace vantle
