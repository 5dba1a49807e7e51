#include "ProfileNavigationModel.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"

#include <exception>

namespace vantle {

ProfileNavigationModel::ProfileNavigationModel(BoardStore& store, UserSession& session, ProfileRoute route,
                                               SignIn signIn, QObject* parent)
    : QObject(parent), m_store(&store), m_session(&session), m_route(route), m_signIn(std::move(signIn)) {}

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

QCoro::Task<void> ProfileNavigationModel::signIn() {
    QPointer<ProfileNavigationModel> self(this);
    QPointer<BoardStore> store = m_store;
    QPointer<UserSession> session = m_session;
    SignIn run = m_signIn;
    setSigningIn(true);

    std::optional<AuthService::CallbackResult> result;
    std::optional<QString> failure;
    try {
        result = co_await run();
    } catch (const AuthService::AuthError& error) {
        if (error.kind() != AuthService::AuthError::Kind::cancelled)
            failure = QStringLiteral("Sign-in failed: ") + error.description();
    } catch (...) {
        failure = QStringLiteral("Sign-in failed. Check your internet and try again.");
    }

    if (result && session) {
        const std::optional<QString>& storedUser = session->userId();
        if (storedUser && *storedUser != result->userId && store)
            store->clearGranolaTasks();
        session->setAccessToken(result->accessToken);
        session->setRefreshToken(result->refreshToken);
        session->setUserId(result->userId);
        session->setEmail(result->email);
    }
    if (failure && store)
        store->showToast(*failure, ToastMessage::ToastType::error);
    if (self)
        self->setSigningIn(false);
}

QString ProfileNavigationModel::granolaDisplayName(const Defaults& defaults) {
    return defaults.string(kGranolaDisplayNameKey).value_or(QString());
}

} // namespace vantle
