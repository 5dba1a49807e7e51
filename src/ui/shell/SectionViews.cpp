#include "SectionViews.h"

#include "AppShellState.h"
#include "AuthLoadingView.h"
#include "EmptySectionView.h"
#include "FilesSection.h"

#include "model/Card.h"
#include "ui/board/BoardView.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/DecisionsView.h"
#include "store/BoardStore.h"
#include "ui/capture/SnippetCapture.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"
#include "ui/components/ToastOverlay.h"
#include "ui/components/VantleGlyphMark.h"
#include "ui/onboarding/OnboardingView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>

namespace vantle {

QWidget* SectionViews::board(ShellContext& context, QWidget* parent) { return new BoardView(context.store, parent); }

QWidget* SectionViews::files(ShellContext& context, QWidget* parent) { return new FilesSection(context.store, parent); }

QWidget* SectionViews::decisions(ShellContext& context, QWidget* parent) {
    return new DecisionsView(
        context.store, [store = &context.store](const Card& card) { store->selectCard(card.id); }, parent);
}

QWidget* SectionViews::profile(ShellContext&, QWidget* parent) {
    return new EmptySectionView(QStringLiteral("Profile"), QStringLiteral("The profile panel is not part of this build yet."),
                                parent);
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
    return new OnboardingView(context.session, context.store, {}, [](QWidget* p) { return new AuthLoadingView(p); },
                              parent);
}

QWidget* SectionViews::about(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(10);
    auto* glyph = new VantleGlyphMark(48, Theme::textPrimary(), view);
    auto* name = new QLabel(QStringLiteral("vantle"), view);
    name->setFont(Fonts::system(20, QFont::DemiBold));
    auto* version = new QLabel(QStringLiteral("Version ") + QCoreApplication::applicationVersion(), view);
    version->setFont(Fonts::system(12));
    for (QLabel* label : {name, version}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addWidget(version);
    return view;
}

QWidget* SectionViews::captureShortcutRecorder(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("Ctrl+Alt+S"), parent);
    label->setTextFormat(Qt::PlainText);
    label->setEnabled(false);
    return label;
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
