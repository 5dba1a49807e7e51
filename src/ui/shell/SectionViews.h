#pragma once

#include "ShellContext.h"

#include <functional>

class QWidget;

namespace vantle {

struct Card;

// The one place where the main window's screens are made. Each entry makes
// the view of one screen; screens that are not built yet give their empty
// view, so plugging a finished screen in is a change of one line here.
class SectionViews {
public:
    // The board section (the board screen's view).
    static QWidget* board(ShellContext& context, QWidget* parent);
    // The files section.
    static QWidget* files(ShellContext& context, QWidget* parent);
    // The decisions list; a tap on a card calls BoardStore::selectCard.
    static QWidget* decisions(ShellContext& context, QWidget* parent);
    // The profile panel, opening at context.shell.pendingProfileRoute(); its
    // callbacks are AppShellState::openBoard and triggerGranolaScan.
    static QWidget* profile(ShellContext& context, QWidget* parent);
    // The inspector of `card`; `onClose` clears the selection.
    static QWidget* inspector(ShellContext& context, const Card& card, std::function<void()> onClose,
                              QWidget* parent);
    // The top bar's meeting-scan button, or nullptr when there is none.
    static QWidget* scanMeetingsButton(ShellContext& context, std::function<void()> onConnectGranola,
                                       QWidget* parent);
    // The overlays over the whole window: the store's toasts and its
    // confirmation requests. Each covers `parent` and tracks its size.
    static QWidget* toastOverlay(ShellContext& context, QWidget* parent);
    static QWidget* confirmOverlay(ShellContext& context, QWidget* parent);
    // The first-run flow, or nullptr while there is none (the shell shows).
    // `onComplete` is not needed: the window follows onboardingCompleted.
    static QWidget* onboarding(ShellContext& context, QWidget* parent);
    // The about window's content.
    static QWidget* about(QWidget* parent);
    // The settings' recorder of the capture shortcut.
    static QWidget* captureShortcutRecorder(QWidget* parent);
    // Captures the selected text of the front application; empty while the
    // capture is not part of the program (its menu items are then disabled).
    static std::function<void()> captureSelection(ShellContext& context);
};

} // namespace vantle
