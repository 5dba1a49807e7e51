#include "SnippetCapturePresenter.h"

#include "SnippetCaptureView.h"
#include "SnippetCaptureWindow.h"

#include "capture/CaptureLog.h"
#include "capture/SnippetCaptureCoordinator.h"
#include "store/BoardStore.h"

#include <QTimer>

namespace vantle {

SnippetCapturePresenter::SnippetCapturePresenter(QObject* parent) : QObject(parent) {}

SnippetCapturePresenter::~SnippetCapturePresenter() {
    delete m_window;
}

void SnippetCapturePresenter::configure(BoardStore* store, SnippetCaptureCoordinator* coordinator) {
    if (m_coordinator && m_store && m_coordinator == coordinator && m_store == store)
        return;
    m_store = store;
    m_coordinator = coordinator;
    QObject::disconnect(m_subscription);
    QObject::disconnect(m_problemSubscription);
    if (!coordinator)
        return;
    // Delivered in a later turn of the event loop, as every value written,
    // a repeated true included.
    m_subscription = connect(coordinator, &SnippetCaptureCoordinator::isPresentedChanged, this,
                             &SnippetCapturePresenter::receive, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this, current = coordinator->isPresented()] { receive(current); }, Qt::QueuedConnection);

    m_problemSubscription = connect(coordinator, &SnippetCaptureCoordinator::shortcutProblemChanged, this,
                                    &SnippetCapturePresenter::tellShortcutProblem);
    tellShortcutProblem(coordinator->shortcutProblem());
}

void SnippetCapturePresenter::tellShortcutProblem(const QString& problem) {
    if (problem.isEmpty()) {
        m_toldShortcutProblem.clear();
        return;
    }
    // Keys that were never held are told once, not at every retry.
    if (!m_store || !m_toldShortcutProblem.isEmpty())
        return;
    m_toldShortcutProblem = problem;
    m_store->showToast(QStringLiteral("Couldn't register the capture shortcut: ") + problem +
                           QStringLiteral(" Capture Snippet in the menu still works."),
                       ToastMessage::ToastType::error);
}

void SnippetCapturePresenter::receive(bool presented) {
    if (presented) {
        showWindow();
    } else if (m_window) {
        m_window->hide();
    }
}

void SnippetCapturePresenter::showWindow() {
    if (!m_coordinator || !m_store) {
        qCCritical(snippetCaptureLog).noquote()
            << QStringLiteral("showWindow: presenter not configured (coordinator=%1 store=%2)")
                   .arg(m_coordinator ? QStringLiteral("set") : QStringLiteral("nil"),
                        m_store ? QStringLiteral("set") : QStringLiteral("nil"));
        return;
    }
    qCDebug(snippetCaptureLog) << "showWindow: presenting snippet window";
    SnippetCaptureWindow* window = makeWindow();
    // Centred before it is mapped: moved while the window manager maps it,
    // a window may be left where it was first asked for.
    window->centre();
    window->show();
    window->raise();
    window->activateWindow();
    // Already in front with the keys (a capture while it shows): the keys
    // typed since the shortcut go in now, as no focus change will come.
    m_sheet->takeHeldKeysWhenFocused();
    // A window manager may refuse the window the keyboard: the desktop gets
    // it back soon all the same.
    QTimer::singleShot(kActivationWaitMs, m_sheet, &SnippetCaptureView::takeHeldKeysUnfocused);
}

SnippetCaptureWindow* SnippetCapturePresenter::makeWindow() {
    if (m_window)
        return m_window;
    m_sheet = new SnippetCaptureView(m_store, m_coordinator);
    m_window = new SnippetCaptureWindow(m_sheet, m_sheet->takeFooter());
    connect(m_window, &SnippetCaptureWindow::closing, this, &SnippetCapturePresenter::windowWillClose);
    return m_window;
}

void SnippetCapturePresenter::windowWillClose() {
    if (m_coordinator)
        m_coordinator->setIsPresented(false);
}

} // namespace vantle
