#include "MainWindow.h"

#include "AppShellView.h"
#include "MenuCommands.h"
#include "SectionViews.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "ui/components/MenuBarFocusReturn.h"
#include "ui/components/ScreenFit.h"
#include "ui/onboarding/OnboardingView.h"

#include <QHideEvent>
#include <QMenuBar>
#include <QShortcut>

namespace vantle {

MainWindow::MainWindow(ShellContext context, MenuCommands& commands, bool forceOnboarding, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_forceOnboarding(forceOnboarding) {
    setObjectName(QString::fromLatin1(kId));
    setWindowTitle(QStringLiteral("vantle"));
    restoreFrame();
    // A frame saved at another scale or on a larger screen, and the shell's
    // minimum at a large scale, are kept to the screen it opens on.
    ScreenFit::keepOnScreen(*this);
    m_frameSave.setSingleShot(true);
    m_frameSave.setInterval(400);
    connect(&m_frameSave, &QTimer::timeout, this, &MainWindow::saveFrame);
    commands.populate(menuBar());
    MenuBarFocusReturn::install(menuBar());
    // F10 opens the first menu, as on other Linux desktop programs; Alt
    // alone and the mnemonics are the menu bar's own (ApplicationStyle).
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (menus.isEmpty())
            return;
        menuBar()->setActiveAction(menus.first());
    });
    connect(&context.session, &UserSession::onboardingCompletedChanged, this, [this] {
        // A forced first run also ends once it is completed.
        if (m_context.session.onboardingCompleted())
            m_forceOnboarding = false;
        chooseContent();
    });
    chooseContent();
}

void MainWindow::chooseContent() {
    const bool onboarded = m_context.session.onboardingCompleted() && !m_forceOnboarding;
    if (!onboarded && !m_onboarding) {
        m_onboarding = SectionViews::onboarding(m_context, this);
        if (m_onboarding) {
            // The first run's designed minimum, where the screen has room
            // for it; its screens scroll in a smaller window.
            setMinimumSize(ScreenFit::boundedMinimum(
                *this, QSize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight)));
            setCentralWidget(m_onboarding); // the window owns it; the shell, if any, goes
            m_shell = nullptr;
            return;
        }
    }
    if (m_shell)
        return;
    if (!onboarded && m_onboarding)
        return;
    m_onboarding = nullptr;
    m_shell = new AppShellView(m_context, this);
    setCentralWidget(m_shell);
    setMinimumSize(ScreenFit::boundedMinimum(*this, QSize(1100, 700)));
}

MainWindow::~MainWindow() {
    // While the window is whole: what the card inspector still holds is
    // written before the widgets go, and told at the next start.
    if (m_shell)
        m_shell->settleInspector();
    if (m_frameSave.isActive())
        saveFrame();
}

void MainWindow::restoreFrame() {
    const std::optional<QByteArray> frame = Defaults::standard().data(QString::fromLatin1(kFrameKey));
    if (!frame || !restoreGeometry(*frame))
        resize(1400, 820);
}

void MainWindow::saveFrame() {
    m_frameSave.stop();
    if (isVisible() && !isMinimized())
        Defaults::standard().setData(QString::fromLatin1(kFrameKey), saveGeometry());
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible())
        m_frameSave.start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_frameSave.start();
}

void MainWindow::hideEvent(QHideEvent* event) {
    // A move or resize not written yet: the frame as it was last shown.
    if (m_frameSave.isActive() && !isMinimized())
        Defaults::standard().setData(QString::fromLatin1(kFrameKey), saveGeometry());
    m_frameSave.stop();
    if (!event->spontaneous() && !isMinimized())
        m_hiddenFrame = saveGeometry();
    QMainWindow::hideEvent(event);
}

void MainWindow::present() {
    if (isMinimized()) {
        showNormal();
    } else {
        // Back where it was: a window the program never placed itself is
        // otherwise placed anew by the window manager when mapped again.
        if (!isVisible() && !m_hiddenFrame.isEmpty())
            restoreGeometry(m_hiddenFrame);
        show();
    }
    raise();
    activateWindow();
}

} // namespace vantle
