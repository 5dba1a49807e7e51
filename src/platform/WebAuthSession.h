#pragma once

#include "Error.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vantle {

// A browser sign-in: opens an address in the user's browser and waits until
// the browser hands back a URL of the program's own scheme (a second launch
// passes it through the single-instance channel, the router delivers it
// here). Each attempt adds its own random `state` to the address and accepts
// only a callback that carries that `state` back, and only while it waits.
// Only one attempt waits at a time in the process: starting another one
// cancels the earlier. There is no time limit; `cancel` ends the wait.
class WebAuthSession {
public:
    using BrowserOpener = std::function<bool(const QUrl&)>;

    // How an attempt ended without a callback.
    class Failure : public Error {
    public:
        enum class Kind { cancelled, failed };
        Failure(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}
        Kind kind() const { return m_kind; }

    private:
        Kind m_kind;
    };

    WebAuthSession() = default;
    ~WebAuthSession();
    WebAuthSession(const WebAuthSession&) = delete;
    WebAuthSession& operator=(const WebAuthSession&) = delete;

    // Opens `url` plus "state=<new value>" and returns the callback URL of
    // `callbackScheme` that carries the same state. Throws `Failure`.
    QCoro::Task<QUrl> start(QUrl url, QString callbackScheme);
    // Ends this session's waiting attempt with `Failure::Kind::cancelled`.
    void cancel();
    bool isPending() const;

    // Hands an incoming callback URL to the waiting attempt; returns whether
    // it was taken (right scheme, one `state` item equal to the attempt's).
    static bool deliverCallback(const QUrl& url);

    // Replaces how the browser is opened (tests; the GUI may install
    // QDesktopServices). An empty function restores the default, which runs
    // xdg-open. Returns the opener in place before.
    static BrowserOpener setBrowserOpener(BrowserOpener opener);
    static bool openWithXdgOpen(const QUrl& url);

private:
    struct Attempt;
    struct Awaiter;
    static std::weak_ptr<Attempt>& pendingAttempt();
    static void finish(std::shared_ptr<Attempt> attempt, std::optional<QUrl> callback,
                       std::optional<Failure> failure);

    std::shared_ptr<Attempt> m_attempt;
};

} // namespace vantle
