#include "SectionViews.h"

#include "AppShellState.h"
#include "AuthLoadingView.h"
#include "EmptySectionView.h"
#include "FilesSection.h"

#include "account/AuthService.h"
#include "account/UpdaterController.h"
#include "capture/ShortcutSettings.h"
#include "model/Card.h"
#include "platform/Defaults.h"
#include "ui/board/BoardView.h"
#include "ui/capture/SnippetCapture.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/ToastOverlay.h"
#include "ui/profile/AboutView.h"
#include "ui/profile/ProfileView.h"
#include "ui/profile/ShortcutRecorderField.h"

#include <QPointer>

namespace vantle {

QWidget* SectionViews::board(ShellContext& context, QWidget* parent) { return new BoardView(context.store, parent); }

QWidget* SectionViews::files(ShellContext& context, QWidget* parent) { return new FilesSection(context.store, parent); }

QWidget* SectionViews::decisions(ShellContext&, QWidget* parent) {
    return new EmptySectionView(QStringLiteral("Decisions"),
                                QStringLiteral("The decisions list is not part of this build yet."), parent);
}

QWidget* SectionViews::profile(ShellContext& context, QWidget* parent) {
    AppShellState& shell = context.shell;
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
                                 [](QWidget* page) -> QWidget* { return new AuthLoadingView(page); },
                                 {}};
    const ProfileRoute route = context.shell.pendingProfileRoute() == AppShellState::ProfileRoute::granola
                                   ? ProfileRoute::granola
                                   : ProfileRoute::overview;
    return new ProfileView(std::move(profile), route, parent);
}

QWidget* SectionViews::inspector(ShellContext&, const Card& card, std::function<void()> onClose, QWidget* parent) {
    auto* view = new EmptySectionView(card.title, QStringLiteral("The card inspector is not part of this build yet."),
                                      parent);
    auto* close = new CloseButton(view);
    close->move(12, 12);
    QObject::connect(close, &QAbstractButton::clicked, view, [onClose = std::move(onClose)] { onClose(); });
    return view;
}

QWidget* SectionViews::scanMeetingsButton(ShellContext&, std::function<void()>, QWidget*) { return nullptr; }

QWidget* SectionViews::toastOverlay(ShellContext& context, QWidget* parent) {
    return new ToastOverlay(parent, context.store);
}

QWidget* SectionViews::confirmOverlay(ShellContext& context, QWidget* parent) {
    return new ConfirmOverlay(parent, context.store);
}

QWidget* SectionViews::onboarding(ShellContext&, QWidget*) { return nullptr; }

QWidget* SectionViews::about(QWidget* parent) { return new AboutView(std::nullopt, {}, parent); }

QWidget* SectionViews::captureShortcutRecorder(QWidget* parent) {
    return new ShortcutRecorderField(ShortcutSettings::shared(), ShortcutName::captureSnippet(), parent);
}

std::function<void()> SectionViews::captureSelection(ShellContext& context) {
    if (!context.capture)
        return {};
    return [capture = QPointer<SnippetCapture>(context.capture)] {
        if (capture)
            capture->capture();
    };
}

} // namespace vantle
