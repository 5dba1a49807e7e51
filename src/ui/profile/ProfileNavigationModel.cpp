/*
 * Keeps which profile pane is up and whether a browser sign-in is running, and turns a failed
 * sign-in into an error toast on the store. Both values pass through setters that emit only on a
 * real change, so a listener that sets the same value again starts no loop. The sign-in runner is
 * a child object whose own signal drives the running flag; signIn() itself only waits for the
 * outcome.
 */
#include "ProfileNavigationModel.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"

namespace vantle {

ProfileNavigationModel::ProfileNavigationModel(BoardStore& store, UserSession& session, ProfileRoute route,
                                               SignIn signIn, QObject* parent)
    : QObject(parent), m_store(&store), m_route(route),
      m_signIn(new BrowserSignIn(session, store, std::move(signIn), this)) {
    connect(m_signIn, &BrowserSignIn::signingInChanged, this, &ProfileNavigationModel::setSigningIn);
}

void ProfileNavigationModel::setRoute(ProfileRoute route) {
    if (m_route == route)
        return;
    m_route = route;
    emit routeChanged(route);
}

void ProfileNavigationModel::setSigningIn(bool signingIn) {
    if (m_isSigningIn == signingIn)
        return;
    m_isSigningIn = signingIn;
    emit isSigningInChanged(signingIn);
}

void ProfileNavigationModel::cancelSignIn() {
    m_signIn->cancel();
}

QCoro::Task<void> ProfileNavigationModel::signIn() {
    // This object may be gone when the wait ends, so everything after the co_await uses the locals
    // store and outcome and touches no member.
    const QPointer<BoardStore> store = m_store;
    QCoro::Task<BrowserSignIn::Outcome> run = m_signIn->run();
    const BrowserSignIn::Outcome outcome = co_await run;
    if (!store)
        co_return;
    switch (outcome.kind) {
    case BrowserSignIn::Outcome::Kind::authFailed:
        store->showToast(QStringLiteral("Sign-in failed: ") + outcome.description,
                         ToastMessage::ToastType::error);
        break;
    case BrowserSignIn::Outcome::Kind::otherFailed:
        store->showToast(QStringLiteral("Sign-in failed. Check your internet and try again."),
                         ToastMessage::ToastType::error);
        break;
    case BrowserSignIn::Outcome::Kind::signedIn:
    case BrowserSignIn::Outcome::Kind::cancelled:
        break;
    }
}

QString ProfileNavigationModel::granolaDisplayName(const Defaults& defaults) {
    return defaults.string(kGranolaDisplayNameKey).value_or(QString());
}

} // namespace vantle
