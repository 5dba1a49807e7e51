#include "VantleApp.h"

#include "AgentSlashCommand.h"
#include "CloseKeys.h"
#include "DesktopColorScheme.h"
#include "ForcedOnboardingWindow.h"
#include "MainWindow.h"
#include "MenuBarIcon.h"
#include "MenuBarMenu.h"
#include "MenuCommands.h"
#include "SchemeHandlerRegistration.h"
#include "SectionViews.h"
#include "SettingsWindow.h"
#include "StartupProbe.h"
#include "TrayHost.h"
#include "UpdateCheckPrompt.h"

#include "account/SyncEngine.h"
#include "account/SyncHTTPClient.h"
#include "account/UpdaterController.h"
#include "account/UserSession.h"
#include "agents/AgentSessionRegistry.h"
#include "agents/LocalServerRegistration.h"
#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"
#include "store/BoardStore.h"
#include "store/SyncEngineAdapter.h"
#include "ui/agents/ComposerDrafts.h"
#include "ui/agents/DeletedCardSessions.h"
#include "ui/capture/SnippetCapture.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/Appearance.h"
#include "ui/components/AppearancePreference.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/ScreenFit.h"
#include "ui/profile/AboutView.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/ContextMenuKey.h"
#include "ui/components/EmptyClipboardPaste.h"
#include "ui/components/FolderChooser.h"
#include "ui/components/TakenKeys.h"
#include "ui/components/TextEditingKeys.h"
#include "ui/components/Theme.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/components/ProxiedFocusAccessible.h"
#include "ui/editor/core/KeptEditsNotice.h"
#include "ui/effects/ReduceMotion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cstdlib>

namespace vantle {

namespace {

void postReopen() {
    NotificationCenter::shared().post(QLatin1String(NotificationCenter::kReopenMainWindow));
}

} // namespace

void VantleApp::migrateDefaults(Defaults& defaults) {
    const QString marker = QString::fromLatin1(kSyncForcedOffKey);
    if (defaults.boolValue(marker).value_or(false))
        return;
    defaults.setBool(QStringLiteral("syncEnabled"), false);
    defaults.setBool(marker, true);
}

VantleApp::VantleApp(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    Defaults& defaults = Defaults::standard();
    // Before the session exists, so it reads sync as off.
    migrateDefaults(defaults);

    BoardStoreServices services = BoardStoreServices::standard();
    if (m_options.mcpPort != 0) {
        const quint16 port = m_options.mcpPort;
        services.makeMCPServer = [port](DatabaseManager& db, FolderManager& folders) {
            return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port);
        };
    }
    try {
        m_store = BoardStore::openWithFallback(std::move(services));
    } catch (const std::exception&) {
        Log::system(QString::fromLatin1(BoardStore::fatalOpenMessage));
        std::exit(1);
    }
    if (const auto& reason = m_store->openFailureNotice())
        Log::system(QStringLiteral("[BoardStore] board kept in memory only: ") + *reason);
    m_store->setReduceMotionSource([] { return ReduceMotion::shared().isOn(); });
    // Edits the last session could not save were kept beside their files:
    // said under the top bar until the person acts on each.
    KeptEditsNotice::startAnnouncing(defaults);

    m_session = std::make_unique<UserSession>();
    m_syncEngine = std::make_unique<SyncEngine>(m_store->sharedDb(),
                                                SyncHTTPClient{ServiceConfig::serviceUrl()}, *m_session);
    // Owned by the engine; the store keeps a weak reference.
    m_store->setSyncEngine(new SyncEngineAdapter(*m_syncEngine));
    m_updater = std::make_unique<UpdaterController>();

    m_shellState = std::make_unique<AppShellState>(*m_store, *m_session, defaults);
    m_capture = new SnippetCapture(this);
    m_context = std::make_unique<ShellContext>(
        ShellContext{*m_store, *m_session, *m_shellState, *m_updater, m_capture, [this] { openAbout(); }});

    MenuCommands::Hooks hooks;
    hooks.openAbout = [this] { openAbout(); };
    hooks.openSettings = [this] { openSettings(); };
    hooks.checkForUpdates = [this] { UpdateCheckPrompt::run(m_updater->updater(), visibleMainWindow()); };
    hooks.captureSelection = SectionViews::captureSelection(*m_context);
    hooks.chooseFolder = [this] { chooseFolder(); };
    hooks.quit = [this] { quit(); };
    m_commands = std::make_unique<MenuCommands>(*m_context, hooks);

    connect(&NotificationCenter::shared(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name != QLatin1String(NotificationCenter::kReopenMainWindow))
            return;
        openMainWindow();
        // Focused again on the next turn, once the window is mapped.
        QTimer::singleShot(0, this, [this] {
            if (m_mainWindow)
                m_mainWindow->present();
        });
    });
    // From the first window on, each one carries the program's commands,
    // the keys that edit a text are the focused text's own, Return presses
    // the focused button, Shift+F10 opens the focused widget's menu, and an
    // empty clipboard pastes nothing.
    qApp->installEventFilter(this);
    TextEditingKeys::install();
    ProxiedFocusAccessible::install();
    ButtonReturnKey::install();
    KeyboardUse::install();
    ContextMenuKey::install();
    EmptyClipboardPaste::install();
    // Keys of commands bound only while their screen shows: no global
    // shortcut may take them (the menus' are read from the windows).
    QList<QKeySequence> screenKeys{CardDetailInspector::dueDateKey()};
    for (const QList<QKeySequence>& keys : MarkdownEditorPane::commandKeys())
        screenKeys += keys;
    TakenKeys::addProgramKeys(screenKeys);
    // Every way out (Quit, SIGTERM, the session ending) stops the agents
    // and writes the composer's unsent words.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        AgentSessionRegistry::shared().stopAll();
        ComposerDrafts::flushShared();
    });
    // Drafts of deleted cards go, and so do their agents' sessions; drafts
    // that cannot be written are told.
    ComposerDrafts::shared().followBoard(*m_store);
    ComposerDrafts::shared().reportFailuresTo(*m_store);
    new DeletedCardSessions(*m_store, AgentSessionRegistry::shared(), this);
}

VantleApp::~VantleApp() {
    delete m_mainWindow;
    delete m_settings;
    delete m_about;
    delete m_forcedOnboarding;
    delete m_tray;
    delete m_trayMenu;
}

MainWindow* VantleApp::mainWindow() const {
    return m_mainWindow.data();
}

QWidget* VantleApp::visibleMainWindow() const {
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}
SettingsWindow* VantleApp::settingsWindow() const {
    return m_settings.data();
}
QWidget* VantleApp::aboutWindow() const {
    return m_about.data();
}
ForcedOnboardingWindow* VantleApp::forcedOnboardingWindow() const {
    return m_forcedOnboarding.data();
}

void VantleApp::launch() {
    const QStringList& arguments = m_options.arguments;
    // The desktop's own scheme first, for the "System" theme.
    appearance::rememberDesktopScheme();
    auto* desktopScheme = new DesktopColorScheme(QDBusConnection::sessionBus(), this);
    connect(desktopScheme, &DesktopColorScheme::changed, this,
            [](ColorScheme scheme) { appearance::desktopSchemeChanged(scheme, Defaults::standard()); });
    m_launched = true;
    // Every window's icon, and the about window's picture.
    QApplication::setWindowIcon(BrandIcon::icon());
    Appearance::shared().setScheme(appearance::launchScheme(arguments, Defaults::standard()));

    makeTray();
    if (StartupProbe::isRequested()) {
        auto* probe = new StartupProbe(this);
        connect(this, &VantleApp::startupFinished, probe, [probe] { probe->startupFinished(4000); });
        // Connected after the slot that opens the main window, so it is there.
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, probe,
                [this, probe] { probe->watchFirstPaint(m_mainWindow); });
    }

    if (arguments.contains(QString::fromLatin1(ForcedOnboardingWindow::kArgument))) {
        // The main window is not opened at all; the tray still opens it.
        m_forcedOnboarding = new ForcedOnboardingWindow([this] { quit(); });
        m_forcedOnboarding->show();
        m_forcedOnboarding->raise();
        m_forcedOnboarding->activateWindow();
    } else {
        launchMainWindow();
    }
    // The rest waits for the window's first frame, so that it does not
    // compete with it; a window that never paints delays it at most this long.
    QTimer::singleShot(kLateWorkDelayMs, this, [this] { startLateWork(); });
}

void VantleApp::launchMainWindow() {
    // The main window opens on the next turn and is focused 0.4 s later.
    QTimer::singleShot(0, this, [] { postReopen(); });
    QTimer::singleShot(400, this, [this] {
        if (m_mainWindow)
            m_mainWindow->present();
    });
}

void VantleApp::startLateWork() {
    if (m_lateWorkStarted)
        return;
    m_lateWorkStarted = true;
    // Small file work, off the GUI thread; both are best effort.
    const QString home = AppPaths::homeDir();
    (void)QtConcurrent::run(BackgroundPool::instance(), [home] { AgentSlashCommand::install(home); });
    (void)QtConcurrent::run(BackgroundPool::instance(), [] {
        const auto result = SchemeHandlerRegistration::ensureForThisProgram();
        if (!result.error.isEmpty())
            Log::info(QStringLiteral("[vantle] Could not register the vantle:// handler: ") + result.error);
    });
    // No check on a launch that shows the first run: its question would
    // cover the welcome. The next launch checks.
    const bool firstRun =
        !m_session->onboardingCompleted() ||
        m_options.arguments.contains(QString::fromLatin1(ForcedOnboardingWindow::kArgument));
    Updater& updater = m_updater->updater();
    if (!firstRun && updater.isBackgroundCheckDue()) {
        UpdateCheckPrompt::announceBackgroundCheck(updater, [this] { return visibleMainWindow(); });
        updater.start();
    }
    runStartup();
}

bool VantleApp::eventFilter(QObject* watched, QEvent* event) {
    // Each window of the program (settings, about, sheets, the capture
    // window) carries the program's commands, so their keys act from it,
    // also while a sheet blocks the main window.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // The forced first run's window carries its own Quit.
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && widget != m_mainWindow &&
            !qobject_cast<ForcedOnboardingWindow*>(widget))
            widget->addActions(m_commands->applicationActions());
    }
    // Once the main window has painted, the late work starts on the next turn.
    if (event->type() == QEvent::Paint && watched == m_mainWindow && m_launched && !m_lateWorkStarted)
        QTimer::singleShot(0, this, [this] { startLateWork(); });
    return QObject::eventFilter(watched, event);
}

QCoro::Task<void> VantleApp::runStartup() {
    StartupTask::Registrar registrar = m_options.registrar;
    if (!registrar)
        registrar = [](quint16 port, QString token) {
            return registerLocalMCPServer(port, std::move(token));
        };
    const QPointer<VantleApp> self(this);
    m_capture->configure(m_store.get());
    {
        QCoro::Task<void> task =
            StartupTask::run(m_store.get(), *m_session, Defaults::standard(), registrar, m_options.timing);
        co_await task;
    }
    if (!self)
        co_return;
    m_startupDone = true;
    emit startupFinished();
}

void VantleApp::openMainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(
            *m_context, *m_commands,
            m_options.arguments.contains(QString::fromLatin1(ForcedOnboardingWindow::kArgument)));
        m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_mainWindow->present();
}

void VantleApp::openSettings() {
    if (!m_settings) {
        m_settings = new SettingsWindow(m_updater->updater(), Defaults::standard());
        // Opened first in the screen's centre; later where the user left it.
        m_settings->centreOnScreen();
    }
    // Opened by keys (its shortcut, the menu by keys): its first control
    // shows that it has them.
    KeyboardUse::ringFirstFocus(m_settings);
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void VantleApp::openAbout() {
    if (!m_about) {
        // Titled and closable only, as its fixed size asks.
        m_about = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowCloseButtonHint);
        m_about->setObjectName(QStringLiteral("about"));
        m_about->setWindowTitle(QStringLiteral("About vantle"));
        AccessibleRole::set(m_about, QAccessible::Dialog);
        m_about->setAccessibleName(m_about->windowTitle());
        auto* layout = new QVBoxLayout(m_about);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = static_cast<AboutView*>(SectionViews::about(m_about));
        layout->addWidget(view);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // On the screen at any scale: shorter where the screen is, the rest
        // scrolling.
        const auto fitView = [view](const QSize& room) {
            view->fitInto(room);
            view->window()->layout()->activate();
        };
        ScreenFit::keepOnScreen(*m_about, fitView, ScreenFit::Placement::centred);
        closeWithEscapeAndCtrlW(m_about);
        // Opened first in the screen's centre, at the size it opens at;
        // later where the user left it.
        fitView(ScreenFit::availableArea(*m_about).size());
        ScreenFit::centre(*m_about);
    }
    KeyboardUse::ringFirstFocus(m_about);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void VantleApp::quit() {
    if (m_quitting)
        return;
    m_quitting = true;
    // Agents' calls first: one that came in while the rest of the quit runs
    // would find the board closing under it.
    if (m_store)
        m_store->stopTakingAgentCalls();
    AgentSessionRegistry::shared().stopAll();
    endAfterKeychainWork();
}

void VantleApp::endAfterKeychainWork() {
    // Token writes wait in the session's queue: dropped at the way out, a
    // sign-out would leave its tokens to load at the next start. A keyring
    // that does not answer (an unlock prompt left open) does not keep the
    // program. Plain connections, not an awaiting coroutine: they go with
    // this object, so an app deleted first leaves nothing waiting.
    auto end = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); };
    if (!m_session->hasPendingKeychainWork()) {
        end();
        return;
    }
    auto* bound = new QTimer(this);
    bound->setSingleShot(true);
    connect(m_session.get(), &UserSession::keychainIdle, bound, [bound, end] {
        bound->deleteLater();
        end();
    });
    connect(bound, &QTimer::timeout, this, [bound, end] {
        Log::info(QStringLiteral("[vantle] Quitting before the keychain answered"));
        bound->deleteLater();
        end();
    });
    bound->start(m_options.keychainWaitAtQuit);
}

void VantleApp::attachSingleInstance(SingleInstance& instance) {
    connect(&instance, &SingleInstance::activationRequested, this, [] { postReopen(); });
    connect(&instance, &SingleInstance::urlReceived, this,
            [](const QUrl& url) { UrlSchemeRouter::route(url); });
}

void VantleApp::chooseFolder() {
    auto* chooser = FolderChooser::open(m_mainWindow, QString::fromUtf8(BoardStore::addFolderChooserMessage),
                                        QString::fromUtf8(BoardStore::addFolderChooserPrompt));
    QPointer<BoardStore> store = m_store.get();
    connect(chooser, &FolderChooser::chosen, this, [store](const QString& path) {
        if (store)
            store->addFolder(path);
    });
}

void VantleApp::makeTray() {
    MenuBarMenu::Actions actions;
    actions.openBoard = [] { postReopen(); };
    actions.captureSnippet = SectionViews::captureSelection(*m_context);
    actions.openSettings = [this] { openSettings(); };
    actions.checkForUpdates = [this] { UpdateCheckPrompt::run(m_updater->updater(), visibleMainWindow()); };
    actions.openAbout = [this] { openAbout(); };
    actions.quit = [this] { quit(); };
    m_trayMenu = new MenuBarMenu(actions);
    // Made whether or not a tray is there now: a panel started later gets
    // the item when it announces itself.
    m_tray = new QSystemTrayIcon;
    m_tray->setToolTip(QStringLiteral("vantle"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_tray->contextMenu()->popup(QCursor::pos());
    });
    connect(m_store.get(), &BoardStore::overdueCountChanged, this, &VantleApp::refreshTrayIcon);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &VantleApp::refreshTrayIcon);
    m_trayHost = new TrayHost(this);
    connect(m_trayHost, &TrayHost::hostArrived, this, [this] {
        if (!m_tray)
            return;
        // Qt gives up on an item shown while no tray was there; shown again
        // it docks into the new one.
        if (m_tray->geometry().isEmpty()) {
            m_tray->hide();
            m_tray->show();
        }
        matchTrayGlyphToPanel();
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::info(QStringLiteral("[vantle] No system tray yet: the tray item shows when one starts"));
    refreshTrayIcon();
    m_tray->show();
    matchTrayGlyphToPanel();
}

void VantleApp::matchTrayGlyphToPanel() {
    // The host's own colour when it names one; else a look at the panel
    // once the item is docked.
    if (const auto foreground = TrayHost::hostForeground()) {
        m_trayGlyph = *foreground;
        refreshTrayIcon();
        return;
    }
    auto attempts = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [this, timer, attempts] {
        const QRect where = m_tray ? m_tray->geometry() : QRect();
        if (!where.isEmpty()) {
            if (QScreen* screen = QGuiApplication::screenAt(where.center())) {
                const QRect local = where.translated(-screen->geometry().topLeft());
                m_trayGlyph = TrayHost::glyphColorOn(
                    screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
                refreshTrayIcon();
            }
        }
        if (!where.isEmpty() || ++*attempts > 40)
            timer->deleteLater();
    });
    timer->start();
}

void VantleApp::refreshTrayIcon() {
    if (!m_tray)
        return;
    // Trays show the icon as drawn, so the glyph takes a colour that stands
    // out on the panel (the app's text colour until the panel is known).
    const QColor glyph = m_trayGlyph.isValid() ? m_trayGlyph : Theme::textPrimary().resolved();
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(MenuBarIcon::render(m_store->overdueCount(), glyph, ratio));
    m_tray->setIcon(icon);
}

} // namespace vantle
