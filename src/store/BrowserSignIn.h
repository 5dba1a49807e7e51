#pragma once

#include "account/AuthService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vantle {

class BoardStore;
class UserSession;

// One browser sign-in to the hosted service as the screens run it (the
// first run and the profile page): waits for the browser, stores the
// account in the session and tells the caller how it ended; each screen
// shows a failure its own way. Signing in as
// another user than the stored one first drops what belonged to that user
// (the board's Granola data, the API token, the display name), so that no
// screen shows the previous account's connector.
class BrowserSignIn : public QObject {
    Q_OBJECT
public:
    using SignInCall = std::function<QCoro::Task<AuthService::CallbackResult>()>;

    struct Outcome {
        enum class Kind { signedIn, cancelled, authFailed, otherFailed };
        Kind kind = Kind::signedIn;
        // The AuthError's description for authFailed, else empty.
        QString description;
    };

    // An empty `call` uses AuthService::shared().
    BrowserSignIn(UserSession& session, BoardStore& store, SignInCall call = {}, QObject* parent = nullptr);

    bool isSigningIn() const { return m_signingIn; }

    // Runs one sign-in. Never throws. The session is written even when this
    // object is gone by the time the browser answers.
    QCoro::Task<Outcome> run();

signals:
    void signingInChanged(bool signingIn);

private:
    void setSigningIn(bool signingIn);

    QPointer<UserSession> m_session;
    QPointer<BoardStore> m_store;
    SignInCall m_call;
    bool m_signingIn = false;
};

} // namespace vantle
