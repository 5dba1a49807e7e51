#pragma once

#include "platform/Updater.h"

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace vantle {

// A check for updates the user asked for ("Check for Updates…", "Check
// Now"): runs it, or waits for the one already running, then tells what it
// found in a dialog: a newer version with a button that opens its page,
// "You're up to date.", or why no check could be made.
class UpdateCheckPrompt {
public:
    static constexpr const char* kViewRelease = "View Release";

    // What the dialog says for the updater's finished check, empty while a
    // check runs or none has run.
    struct Outcome {
        QString text;
        QString details;
        bool offersRelease = false;
    };
    static Outcome outcomeOf(const Updater& updater);

    // Starts the check; the dialog (a child of `parent`'s window when given)
    // opens once it has finished. Never waits.
    static void run(Updater& updater, QWidget* parent);
    // The dialog for a finished check.
    static QMessageBox* show(Updater& updater, QWidget* parent);
    // The background check at launch: when it finds a newer version it has
    // not told of before, the same dialog opens (over the window `parent`
    // gives at that moment); a version already told of, being up to date or
    // failing stays quiet, as a background check should. The Updates screen
    // still shows what it found.
    static void announceBackgroundCheck(Updater& updater, std::function<QWidget*()> parent);
};

} // namespace vantle
