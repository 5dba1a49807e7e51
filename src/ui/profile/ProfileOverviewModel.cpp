/*
 * Works out the texts, statuses and actions of the profile's first page from the session, store,
 * updater, shortcuts and defaults it is given by reference, which must outlive it. It keeps no
 * copy of what it shows: the constructor relays the sources' signals into changed(), and the page
 * then asks for each text again. Actions go out through optional callbacks, and an unset one makes
 * the action do nothing. Signing out takes two steps: a confirmation is handed to the store, and
 * its action starts a static coroutine that does not depend on this object.
 */
#include "ProfileOverviewModel.h"

#include "AppBundleInfo.h"

#include "account/UserSession.h"
#include "capture/ShortcutName.h"
#include "capture/ShortcutSettings.h"
#include "mcp/LocalMCPServer.h"
#include "platform/DateText.h"
#include "platform/Defaults.h"
#include "platform/GlobalShortcut.h"
#include "platform/Updater.h"
#include "store/BoardStore.h"
#include "store/SyncEngineRef.h"
#include "ui/components/Appearance.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

namespace vantle {

ProfileOverviewModel::ProfileOverviewModel(BoardStore& store, UserSession& session, Updater& updater,
                                           ShortcutSettings& shortcuts, Defaults& defaults,
                                           RemoteSignOut remoteSignOut, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_store(store), m_session(session), m_updater(updater), m_shortcuts(shortcuts),
      m_defaults(defaults), m_remoteSignOut(std::move(remoteSignOut)), m_callbacks(std::move(callbacks)) {
    // The braced list deduces one type, so a signal added here must have the same parameters as
    // the others or the loop does not compile.
    for (auto signal :
         {&UserSession::accessTokenChanged, &UserSession::refreshTokenChanged, &UserSession::userIdChanged,
          &UserSession::emailChanged, &UserSession::displayNameChanged})
        connect(&m_session, signal, this, &ProfileOverviewModel::changed);
    connect(&m_store, &BoardStore::granolaConnectedChanged, this, &ProfileOverviewModel::changed);
    connect(&m_updater, &Updater::settingsChanged, this, &ProfileOverviewModel::changed);
    connect(&m_shortcuts, &ShortcutSettings::changed, this, &ProfileOverviewModel::changed);
    // A theme picked in the settings, or the desktop's switching under
    // "System", shows at once.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &ProfileOverviewModel::changed);
    // Defaults reports every key through one signal, so this lets through the appearance key
    // alone; a write to another key causes no redraw from here.
    connect(&m_defaults, &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(appearance::kPreferenceKey))
            emit changed();
    });
}

bool ProfileOverviewModel::isSignedIn() const {
    return m_session.isSignedIn();
}

QString ProfileOverviewModel::avatarInitial(const std::optional<QString>& displayName,
                                            const std::optional<QString>& email) {
    // The choice goes by whether a value is set, not by whether it has text: a display name that
    // is set but empty wins over the e-mail and ends in the empty return below.
    const QString source = displayName ? *displayName : email ? *email : QStringLiteral("U");
    if (source.isEmpty())
        return {};
    // Cuts at a grapheme boundary rather than after one QChar, so that a surrogate pair or a
    // letter with combining marks stays whole. For "e" followed by a combining accent the boundary
    // is at 2 and both units are kept. toNextBoundary() returns -1 when it finds none, and then
    // the whole text is used.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = finder.toNextBoundary();
    return source.left(end > 0 ? end : source.size()).toUpper();
}

QString ProfileOverviewModel::nameLine(const std::optional<QString>& displayName,
                                       const std::optional<QString>& email) {
    return displayName ? *displayName : email ? *email : QStringLiteral("User");
}

QString ProfileOverviewModel::avatarInitial() const {
    return avatarInitial(m_session.displayName(), m_session.email());
}

QString ProfileOverviewModel::nameLine() const {
    return nameLine(m_session.displayName(), m_session.email());
}

std::optional<QString> ProfileOverviewModel::emailLine() const {
    return m_session.email();
}

ProfileOverviewModel::Status ProfileOverviewModel::aiToolsStatus() const {
    // The store may have no server, which reads the same as a stopped one. The constructor
    // connects no signal of the server, so a start or stop shows when the page next asks.
    const LocalMCPServer* server = m_store.mcpServer();
    if (server && server->isRunning())
        return {QStringLiteral("Connected"), Tone::success};
    return {QStringLiteral("Not running"), Tone::secondary};
}

ProfileOverviewModel::Status ProfileOverviewModel::granolaStatus() const {
    // The session is checked before the connected flag, so a signed-out user is asked to sign in
    // even if the store still reports Granola as connected.
    if (!m_session.isSignedIn())
        return {QStringLiteral("Sign in to enable"), Tone::secondary};
    if (m_store.granolaConnected())
        return {QStringLiteral("Connected"), Tone::success};
    return {QStringLiteral("Needs setup"), Tone::secondary};
}

ProfileOverviewModel::AppearanceRow ProfileOverviewModel::appearanceRow(AppearancePreference preference,
                                                                       ColorScheme inUse) {
    const QString scheme = inUse == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
    // With "system" stored and light in use, the badge is "LIGHT" and its spoken name "Appearance:
    // light, following the desktop". With light stored but dark in use, shown becomes dark, the
    // badge is "DARK", and the subtitle points to Settings.
    const bool followsDesktop = preference == AppearancePreference::system;
    // A scheme forced at launch (-ForceLightAppearance) is the one named,
    // not the stored choice it overrides.
    const AppearancePreference shown =
        followsDesktop ? preference : (inUse == ColorScheme::dark ? AppearancePreference::dark : AppearancePreference::light);
    AppearanceRow row;
    row.subtitle = appearance::displayLabel(shown) +
                   (followsDesktop ? QStringLiteral(" \u2014 follows the desktop")
                                   : QStringLiteral(" \u2014 change it in Settings"));
    row.badge = scheme.toUpper();
    row.badgeAccessibleName =
        QStringLiteral("Appearance: ") + scheme + (followsDesktop ? QStringLiteral(", following the desktop") : QString());
    return row;
}

ProfileOverviewModel::AppearanceRow ProfileOverviewModel::appearanceRow() const {
    return appearanceRow(appearance::loadPreference(m_defaults), Appearance::shared().scheme());
}

QString ProfileOverviewModel::captureSubtitle() const {
    // The shortcut is looked up on each call, and a cleared one gives nullopt, which must be
    // handled before the dereference below.
    const std::optional<QKeyCombination> keys = m_shortcuts.keys(ShortcutName::captureSnippet());
    if (!keys)
        return QStringLiteral("No shortcut set");
    return GlobalShortcut::displayText(*keys) + QStringLiteral(" \u2014 opens snippet capture from any app");
}

QString ProfileOverviewModel::updatesSubtitle(const QLocale& locale, const QTimeZone& zone) const {
    return updatesSubtitle(m_updater.automaticallyChecksForUpdates(), m_updater.lastUpdateCheckDate(), locale,
                           zone);
}

QString ProfileOverviewModel::updatesSubtitle(bool automatic, std::optional<double> lastCheck,
                                              const QLocale& locale, const QTimeZone& zone) {
    // The no-date case needs its own wording because the other texts end in "last checked" and a
    // date. Automatic without a date gives just "Auto-check on".
    if (!lastCheck)
        return automatic ? QStringLiteral("Auto-check on") : QStringLiteral("Manual checks only");
    return (automatic ? QStringLiteral("Auto-check on \u2014 last checked ")
                      : QStringLiteral("Manual \u2014 last checked ")) +
           DateText::abbreviatedDateShortTime(*lastCheck, locale, zone);
}

QString ProfileOverviewModel::aboutSubtitle(const std::optional<QVariantMap>& bundleInfo) {
    // Bundle information without a version string still leaves the row a subtitle, the credits
    // line.
    if (const std::optional<QString> version =
            AppBundleInfo::string(bundleInfo, AppBundleInfo::kShortVersionKey))
        return QStringLiteral("Version ") + *version;
    return QStringLiteral("Credits and acknowledgements");
}

void ProfileOverviewModel::openBoard() {
    if (m_callbacks.openBoard)
        m_callbacks.openBoard();
}

void ProfileOverviewModel::signInRequested() {
    if (m_callbacks.onSignIn)
        m_callbacks.onSignIn();
}

void ProfileOverviewModel::openAIToolsSetup() {
    if (m_callbacks.onNavigate)
        m_callbacks.onNavigate(ProfileRoute::claudeCode);
}

void ProfileOverviewModel::openGranola() {
    // Signed out, the row starts the sign-in instead of opening the pane, matching the "Sign in to
    // enable" that granolaStatus() shows for the same state.
    if (m_session.isSignedIn()) {
        if (m_callbacks.onNavigate)
            m_callbacks.onNavigate(ProfileRoute::granola);
    } else if (m_callbacks.onSignIn) {
        m_callbacks.onSignIn();
    }
}

void ProfileOverviewModel::openCapture() {
    if (m_callbacks.onNavigate)
        m_callbacks.onNavigate(ProfileRoute::capture);
}

void ProfileOverviewModel::openUpdates() {
    if (m_callbacks.onNavigate)
        m_callbacks.onNavigate(ProfileRoute::updates);
}

void ProfileOverviewModel::openAboutWindow() {
    if (m_callbacks.openAbout)
        m_callbacks.openAbout();
}

void ProfileOverviewModel::requestSignOut() {
    // The flag is up only until presentSignOutConfirmation() takes it down again, so each request
    // raises its own confirmation and showSignOutConfirm() is false once this returns.
    m_showSignOutConfirm = true;
    presentSignOutConfirmation(m_showSignOutConfirm);
}

void ProfileOverviewModel::presentSignOutConfirmation(bool show) {
    if (!show)
        return;
    m_showSignOutConfirm = false;
    ConfirmRequest request;
    request.title = kSignOutTitle;
    request.message = kSignOutMessage;
    request.confirmLabel = QStringLiteral("Sign out");
    request.isDestructive = true;
    // The action may run after the page and this model are gone, so it captures guarded pointers
    // and a copy of the remote call, not this. It does not wait for the task it starts.
    request.action = [session = QPointer<UserSession>(&m_session), store = QPointer<BoardStore>(&m_store),
                      remote = m_remoteSignOut] { signOut(session, store, remote); };
    m_store.setConfirmRequest(std::move(request));
}

// The parameters are taken by value because the coroutine keeps its own copies across each wait;
// references into the confirmation's action could dangle at the first suspension.
QCoro::Task<void> ProfileOverviewModel::signOut(QPointer<UserSession> session, QPointer<BoardStore> store,
                                                RemoteSignOut remoteSignOut) {
    // Without a session there is no token to read, so neither the engine nor the server is
    // contacted.
    if (!session)
        co_return;
    // Must be read before clearSession(), since the server call at the end still needs the token.
    const std::optional<QString> accessToken = session->accessToken();
    session->clearSession();
    if (store) {
        // The store is checked just before use and not touched again after the wait, so it may go
        // away while the engine stops.
        if (QPointer<SyncEngineRef> engine = store->syncEngine())
            co_await engine->stop();
    }
    // Skipped when the session had no access token or no remote call was supplied; the local
    // sign-out is complete either way.
    if (accessToken && remoteSignOut)
        co_await remoteSignOut(*accessToken);
}

} // namespace vantle
