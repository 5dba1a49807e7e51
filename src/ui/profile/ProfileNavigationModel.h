#pragma once

#include "ProfileRoute.h"

#include "store/BrowserSignIn.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vantle {

class BoardStore;
class Defaults;
class UserSession;

// The rules of the profile page, without widgets: which pane is up, the
// Back control that always leads to the overview, and the browser sign-in
// the panes ask for.
class ProfileNavigationModel : public QObject {
    Q_OBJECT
public:
    // The browser sign-in; throws AuthService::AuthError or anything else.
    using SignIn = BrowserSignIn::SignInCall;

    static inline const QString kGranolaDisplayNameKey = QStringLiteral("granolaDisplayName");

    ProfileNavigationModel(BoardStore& store, UserSession& session, ProfileRoute route, SignIn signIn,
                           QObject* parent = nullptr);

    ProfileRoute route() const { return m_route; }
    // A plain change of pane, never animated.
    void setRoute(ProfileRoute route);
    bool showsBack() const { return m_route != ProfileRoute::overview; }
    void back() { setRoute(ProfileRoute::overview); }

    bool isSigningIn() const { return m_isSigningIn; }
    // Covers the page while the browser sign-in runs and stores its result
    // in the session as the first run does (dropping the previous user's
    // data when another user signs in). A cancelled sign-in is silent; any
    // other failure is one error toast. Never throws; finishes even when the
    // page goes away.
    QCoro::Task<void> signIn();
    // The waiting view's Cancel: the page comes back, nothing stored.
    void cancelSignIn();
    BrowserSignIn& signInRunner() { return *m_signIn; }

    // The Granola pane's name field starts with the stored name, or empty.
    static QString granolaDisplayName(const Defaults& defaults);

signals:
    void routeChanged(ProfileRoute route);
    void isSigningInChanged(bool signingIn);

private:
    void setSigningIn(bool signingIn);

    QPointer<BoardStore> m_store;
    ProfileRoute m_route;
    BrowserSignIn* m_signIn;
    bool m_isSigningIn = false;
};

} // namespace vantle
