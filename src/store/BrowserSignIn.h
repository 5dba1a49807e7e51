#pragma once

#include "account/AuthService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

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
    // Ends the call's wait for the browser (its attempt's state is dropped,
    // so a callback that comes later is refused).
    using CancelCall = std::function<void()>;

    struct Outcome {
        enum class Kind { signedIn, cancelled, authFailed, otherFailed };
        Kind kind = Kind::signedIn;
        // The AuthError's description for authFailed, else empty.
        QString description;
    };

    // An empty `call` uses AuthService::shared(), and its cancel.
    BrowserSignIn(UserSession& session, BoardStore& store, SignInCall call = {}, QObject* parent = nullptr);
    // How a waiting call is ended (with a `call` of one's own).
    void setCancelCall(CancelCall cancel) { m_cancelCall = std::move(cancel); }

    bool isSigningIn() const { return m_signingIn; }

    // Runs one sign-in. Never throws. The session is written even when this
    // object is gone by the time the browser answers, unless it was cancelled.
    QCoro::Task<Outcome> run();
    // The waiting screen's Cancel (or Escape): the sign-in ends at once as
    // cancelled, the browser's wait is ended, and whatever the call brings
    // back later is dropped, nothing stored.
    void cancel();

signals:
    void signingInChanged(bool signingIn);

private:
    void setSigningIn(bool signingIn);

    QPointer<UserSession> m_session;
    QPointer<BoardStore> m_store;
    SignInCall m_call;
    CancelCall m_cancelCall;
    bool m_signingIn = false;
    // The running attempt's: set when it is cancelled.
    std::shared_ptr<bool> m_cancelled;
};

} // namespace vantle
