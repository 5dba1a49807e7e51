#pragma once

#include "ProfileRoute.h"

#include "ui/components/AppearancePreference.h"
#include "ui/components/ColorScheme.h"
#include "ui/components/ThemeColor.h"

#include <QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class Defaults;
class ShortcutSettings;
class Updater;
class UserSession;

// The rules of the profile's first page, without widgets: the user card's
// texts, the rows' statuses and subtitles, where each row leads, and the
// confirmed sign-out. Everything is read afresh when asked, so a redraw
// shows the current session, store, updater and shortcut.
class ProfileOverviewModel : public QObject {
    Q_OBJECT
public:
    enum class Tone { secondary, success };
    struct Status {
        QString text;
        Tone tone = Tone::secondary;
        bool operator==(const Status&) const = default;
    };
    // Sends the sign-out request for an access token; never throws.
    using RemoteSignOut = std::function<QCoro::Task<void>(QString accessToken)>;

    struct Callbacks {
        std::function<void(ProfileRoute)> onNavigate;
        std::function<void()> onSignIn;
        std::function<void()> openBoard;
        std::function<void()> openAbout;
    };

    static inline const QString kSignOutTitle = QStringLiteral("Sign out of vantle?");
    static inline const QString kSignOutMessage =
        QStringLiteral("Your local board stays on this computer. Sync will stop until you sign back in.");

    // The Appearance row: the theme chosen in the settings and the scheme
    // the program draws in now, in words.
    struct AppearanceRow {
        QString subtitle;
        QString badge;
        QString badgeAccessibleName;
        bool operator==(const AppearanceRow&) const = default;
    };

    ProfileOverviewModel(BoardStore& store, UserSession& session, Updater& updater, ShortcutSettings& shortcuts,
                         Defaults& defaults, RemoteSignOut remoteSignOut, Callbacks callbacks,
                         QObject* parent = nullptr);

    // The user card.
    bool isSignedIn() const;
    // First character of the display name, else the e-mail, else "U", in
    // capitals; an empty display name gives an empty initial.
    static QString avatarInitial(const std::optional<QString>& displayName, const std::optional<QString>& email);
    static QString nameLine(const std::optional<QString>& displayName, const std::optional<QString>& email);
    QString avatarInitial() const;
    QString nameLine() const;
    std::optional<QString> emailLine() const;

    // The rows' right-hand statuses and subtitles.
    Status aiToolsStatus() const;
    Status granolaStatus() const;
    QString captureSubtitle() const;
    QString updatesSubtitle(const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    static QString updatesSubtitle(bool automatic, std::optional<double> lastCheck, const QLocale& locale,
                                   const QTimeZone& zone);
    static QString aboutSubtitle(const std::optional<QVariantMap>& bundleInfo);
    static AppearanceRow appearanceRow(AppearancePreference preference, ColorScheme inUse);
    AppearanceRow appearanceRow() const;
    bool showsSignOut() const { return isSignedIn(); }

    // The user card's buttons.
    void openBoard();
    void signInRequested();
    // The rows' actions.
    void openAIToolsSetup();
    void openGranola();
    void openCapture();
    void openUpdates();
    void openAboutWindow();
    // The Sign out row: raises one confirmation through the store.
    void requestSignOut();
    bool showSignOutConfirm() const { return m_showSignOutConfirm; }

    // The confirmed sign-out: the local session is cleared first, so that
    // quitting while the network is slow never leaves tokens behind; then
    // the sync engine is stopped and the server told to revoke the token.
    // Runs to its end even when the page goes away.
    static QCoro::Task<void> signOut(QPointer<UserSession> session, QPointer<BoardStore> store,
                                     RemoteSignOut remoteSignOut);

signals:
    // The session, the store, the updater, the shortcut or the appearance
    // changed something the page shows.
    void changed();

private:
    void presentSignOutConfirmation(bool show);

    BoardStore& m_store;
    UserSession& m_session;
    Updater& m_updater;
    ShortcutSettings& m_shortcuts;
    Defaults& m_defaults;
    RemoteSignOut m_remoteSignOut;
    Callbacks m_callbacks;
    bool m_showSignOutConfirm = false;
};

} // namespace vantle
