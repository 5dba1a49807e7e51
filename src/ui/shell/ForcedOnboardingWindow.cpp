#include "ForcedOnboardingWindow.h"

#include "AuthLoadingView.h"

#include "account/UserSession.h"
#include "platform/Log.h"
#include "store/BoardStore.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ScreenFit.h"
#include "ui/onboarding/OnboardingView.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>

namespace vantle {

ForcedOnboardingWindow::ForcedOnboardingWindow(std::function<void()> quit, QWidget* parent)
    : QWidget(parent, Qt::Window), m_quit(std::move(quit)) {
    setObjectName(QStringLiteral("forcedOnboarding"));
    setWindowTitle(QStringLiteral("vantle"));
    // A window of one task, as Settings and About are: read as a dialog.
    AccessibleRole::set(this, QAccessible::Dialog);
    try {
        m_store = BoardStore::openWithFallback();
    } catch (const std::exception&) {
        Log::system(QString::fromLatin1(BoardStore::fatalOpenMessage));
        std::exit(1);
    }
    m_session = std::make_unique<UserSession>();

    m_onboarding = new OnboardingView(
        *m_session, *m_store, {}, [](QWidget* p, std::function<void()> cancel) { return new AuthLoadingView(std::move(cancel), p); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_onboarding);

    auto* quitAction = new QAction(this);
    quitAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quitAction, &QAction::triggered, this, [this] {
        if (m_quit)
            m_quit();
    });
    addAction(quitAction);

    // Completing the first run closes this window; going back to "not done"
    // changes nothing here.
    connect(m_session.get(), &UserSession::onboardingCompletedChanged, this, [this] {
        if (m_session->onboardingCompleted())
            close();
    });

    // Its designed size and minimum, kept to the screen at any scale: the
    // screens scroll inside a smaller window.
    resize(ScreenFit::boundedSize(QSize(kWidth, kHeight), ScreenFit::availableArea(*this).size()));
    setMinimumSize(ScreenFit::boundedMinimum(*this, QSize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight)));
    ScreenFit::keepOnScreen(*this);
    ScreenFit::centre(*this);
}

ForcedOnboardingWindow::~ForcedOnboardingWindow() {
    // The view reads the session and the store until it goes.
    delete m_onboarding;
}

} // namespace vantle
