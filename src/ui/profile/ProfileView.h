#pragma once

#include "ProfileNavigationModel.h"
#include "ProfileOverviewModel.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace vantle {

class BoardStore;
class Defaults;
class ShortcutSettings;
class Updater;
class UserSession;

// The profile page of the main window: the pane of its route under a Back
// control (absent on the overview), the browser sign-in its panes ask for
// with a waiting view over the page, and a refresh of the store's
// integration flags each time the page comes on screen.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 760;

    // What the panes of the agent tools and Granola are given.
    struct PaneCallbacks {
        std::function<void()> onBack;
        std::function<void()> onSignIn;
        std::function<void()> onGoToDataSync;
        std::function<void()> triggerGranolaScan;
        QString granolaDisplayName;
    };
    // Makes the pane of an agent-tool or Granola route in place of the
    // standard set-up screen (tests); nullptr for the standard one.
    using PaneFactory = std::function<QWidget*(ProfileRoute, const PaneCallbacks&, QWidget* parent)>;

    struct Context {
        BoardStore& store;
        UserSession& session;
        Updater& updater;
        ShortcutSettings& shortcuts;
        Defaults& defaults;
        std::function<void()> openBoard;
        std::function<void()> triggerGranolaScan;
        std::function<void()> openAbout;
        ProfileNavigationModel::SignIn signIn;
        ProfileOverviewModel::RemoteSignOut remoteSignOut;
        // The waiting view laid over the page while a sign-in runs; its
        // `cancel` ends the sign-in.
        std::function<QWidget*(QWidget* parent, std::function<void()> cancel)> makeWaitingView;
        PaneFactory paneFactory;
        // Ends the browser's wait of `signIn` (its attempt's state dropped).
        BrowserSignIn::CancelCall cancelSignIn;
    };

    ProfileView(Context context, ProfileRoute route, QWidget* parent = nullptr);

    ProfileNavigationModel& navigation() const { return *m_navigation; }
    QAbstractButton* backButton() const { return m_back; }
    QWidget* pane() const { return m_pane; }
    QWidget* waitingView() const { return m_waiting; }
    // How many times the page has asked the store to refresh integrations.
    int integrationRefreshes() const { return m_refreshes; }
    // Gives the page's first control the keyboard, its ring shown when the
    // keys brought the page here; so does each step to another screen of
    // the page. Never the page itself: its ring would frame the whole page.
    void focusFirstControl(bool byKeys);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showRoute(ProfileRoute route);
    QWidget* makePane(ProfileRoute route);
    // Gives the keys to the new page's control of that name, if it has one.
    bool focusControlNamed(const QString& name, bool byKeys);
    void startSignIn();
    void showWaiting(bool show);

    Context m_context;
    ProfileNavigationModel* m_navigation;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QAbstractButton* m_back;
    QPointer<QWidget> m_pane;
    QPointer<QWidget> m_leaving; // the page being replaced, until it hides
    ProfileRoute m_route = ProfileRoute::overview;
    QHash<int, QString> m_cameFrom; // route: the name of the control the keys left it from
    QWidget* m_waiting = nullptr;
    QVariantAnimation m_waitingFade;
    bool m_appeared = false;
    int m_refreshes = 0;
};

} // namespace vantle
