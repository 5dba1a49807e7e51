/*
 * Builds the widgets for the window's sections, panels and overlays, passing each the objects it
 * needs from the ShellContext or from shared instances. Several views also get callbacks that run
 * long after the function here has returned. These capture the store or the shell state by
 * address, so both must outlive the views. captureSelection is the exception: it returns a
 * function for menu items, not a widget, and watches its target through a QPointer.
 */
#include "SectionViews.h"

#include "AppShellState.h"
#include "AuthLoadingView.h"
#include "FilesSection.h"

#include "account/AuthService.h"
#include "account/UpdaterController.h"
#include "capture/ShortcutSettings.h"
#include "model/Card.h"
#include "platform/Defaults.h"
#include "ui/board/BoardView.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/DecisionsView.h"
#include "store/BoardStore.h"
#include "ui/capture/SnippetCapture.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/ToastOverlay.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/profile/AboutView.h"
#include "ui/profile/ProfileView.h"
#include "ui/profile/ShortcutRecorderField.h"

#include <QPointer>

namespace vantle {

QWidget* SectionViews::board(ShellContext& context, QWidget* parent) { return new BoardView(context.store, parent); }

QWidget* SectionViews::files(ShellContext& context, QWidget* parent) { return new FilesSection(context.store, parent); }

QWidget* SectionViews::decisions(ShellContext& context, QWidget* parent) {
    // Captures the store's address, not `context`, because the tap comes after this call has
    // returned.
    return new DecisionsView(
        context.store, [store = &context.store](const Card& card) { store->selectCard(card.id); }, parent);
}

QWidget* SectionViews::profile(ShellContext& context, QWidget* parent) {
    AppShellState& shell = context.shell;
    // Filled by position. The openBoard and triggerGranolaScan callbacks have the same signature,
    // so swapping them would still compile and exchange what they do.
    ProfileView::Context profile{context.store,
                                 context.session,
                                 context.updater.updater(),
                                 ShortcutSettings::shared(),
                                 Defaults::standard(),
                                 [&shell] { shell.openBoard(); },
                                 [&shell] { shell.triggerGranolaScan(); },
                                 context.openAbout,
                                 [] { return AuthService::shared().signIn(); },
                                 [](QString token) { return AuthService::shared().remoteSignOut(std::move(token)); },
                                 [](QWidget* page, std::function<void()> cancel) -> QWidget* {
                                     // The arguments change places: the callback gets the page
                                     // first, AuthLoadingView takes the cancel function first.
                                     return new AuthLoadingView(std::move(cancel), page);
                                 },
                                 {},
                                 [] { AuthService::shared().cancelSignIn(); }};
    // The shell and the profile view each have their own route type. Any pending route other than
    // granola opens the overview.
    const ProfileRoute route = context.shell.pendingProfileRoute() == AppShellState::ProfileRoute::granola
                                   ? ProfileRoute::granola
                                   : ProfileRoute::overview;
    return new ProfileView(std::move(profile), route, parent);
}

QWidget* SectionViews::inspector(ShellContext& context, const Card& card, std::function<void()> onClose,
                                 QWidget* parent) {
    return new CardDetailInspector(context.store, card, std::move(onClose), parent);
}

QWidget* SectionViews::scanMeetingsButton(ShellContext& context, std::function<void()> onConnectGranola,
                                          QWidget* parent) {
    return new ScanMeetingsButton(context.store, std::move(onConnectGranola), parent);
}

QWidget* SectionViews::toastOverlay(ShellContext& context, QWidget* parent) {
    return new ToastOverlay(parent, context.store);
}

QWidget* SectionViews::confirmOverlay(ShellContext& context, QWidget* parent) {
    return new ConfirmOverlay(parent, context.store);
}

QWidget* SectionViews::onboarding(ShellContext& context, QWidget* parent) {
    return new OnboardingView(context.session, context.store, {},
                              [](QWidget* p, std::function<void()> cancel) {
                                  // The same loading view as in the profile, cancelled by whatever
                                  // function the onboarding view hands in.
                                  return new AuthLoadingView(std::move(cancel), p);
                              },
                              parent);
}

QWidget* SectionViews::about(QWidget* parent) { return new AboutView(std::nullopt, {}, parent); }

QWidget* SectionViews::captureShortcutRecorder(QWidget* parent) {
    // The same ShortcutSettings object that profile() passes on, so both screens work on one set
    // of shortcuts.
    return new ShortcutRecorderField(ShortcutSettings::shared(), ShortcutName::captureSnippet(), parent);
}

std::function<void()> SectionViews::captureSelection(ShellContext& context) {
    // Callers must test the result before calling it: an empty std::function throws
    // std::bad_function_call.
    if (!context.capture)
        return {};
    // The QPointer turns null when the capture object is deleted, so a menu item triggered after
    // that does nothing.
    return [capture = QPointer<SnippetCapture>(context.capture)] {
        if (capture)
            capture->capture();
    };
}

} // namespace vantle
