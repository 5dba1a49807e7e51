/*
 * Runs a browser sign-in as a coroutine and writes the resulting account to the session. run and
 * cancel share a flag made for each attempt: cancel sets it and ends the signing-in state at once,
 * and run reads it when the call returns, before storing anything.
 */
#include "BrowserSignIn.h"

#include "BoardStore.h"

#include "account/UserSession.h"

namespace vantle {

BrowserSignIn::BrowserSignIn(UserSession& session, BoardStore& store, SignInCall call, QObject* parent)
    : QObject(parent), m_session(&session), m_store(&store), m_call(std::move(call)) {
    // The shared service's cancel is installed only along with its sign-in, so a caller's own call
    // is never paired with it.
    if (!m_call) {
        m_call = [] { return AuthService::shared().signIn(); };
        m_cancelCall = [] { AuthService::shared().cancelSignIn(); };
    }
}

void BrowserSignIn::cancel() {
    if (!m_signingIn || !m_cancelled)
        return;
    *m_cancelled = true;
    m_cancelled.reset();
    setSigningIn(false);
    if (m_cancelCall)
        m_cancelCall();
}

void BrowserSignIn::setSigningIn(bool signingIn) {
    if (signingIn == m_signingIn)
        return;
    m_signingIn = signingIn;
    emit signingInChanged(signingIn);
}

QCoro::Task<BrowserSignIn::Outcome> BrowserSignIn::run() {
    // This object, the session and the store may all be destroyed during the wait, so after it
    // only these guarded locals are used, not members.
    const QPointer<BrowserSignIn> self(this);
    const QPointer<UserSession> session = m_session;
    const QPointer<BoardStore> store = m_store;
    const auto cancelled = std::make_shared<bool>(false);
    m_cancelled = cancelled;
    setSigningIn(true);
    Outcome outcome;
    std::optional<AuthService::CallbackResult> result;
    try {
        // A copy in this frame: the call's captures must outlive this object.
        const SignInCall signIn = m_call;
        QCoro::Task<AuthService::CallbackResult> call = signIn();
        result = co_await call;
    } catch (const AuthService::AuthError& error) {
        if (error.kind() == AuthService::AuthError::Kind::cancelled)
            outcome.kind = Outcome::Kind::cancelled;
        else
            outcome = {Outcome::Kind::authFailed, error.description()};
    } catch (...) {
        outcome.kind = Outcome::Kind::otherFailed;
    }
    if (*cancelled) {
        // Whatever came back: the user ended the attempt first.
        co_return Outcome{Outcome::Kind::cancelled, {}};
    }
    if (result && session) {
        const std::optional<QString>& stored = session->userId();
        // Compared before setUserId overwrites the stored id. With no stored id nothing is
        // dropped.
        if (stored && *stored != result->userId) {
            if (store)
                store->clearGranolaTasks();
            session->setApiToken(std::nullopt);
            session->setDisplayName(std::nullopt);
        }
        session->setAccessToken(result->accessToken);
        session->setRefreshToken(result->refreshToken);
        session->setUserId(result->userId);
        session->setEmail(result->email);
    }
    if (self) {
        // A cancelled attempt has returned above, so it cannot reset the flag of a newer one.
        self->m_cancelled.reset();
        self->setSigningIn(false);
    }
    co_return outcome;
}

} // namespace vantle
