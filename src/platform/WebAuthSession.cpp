/*
 * Runs a browser sign-in as a coroutine. `start` registers an attempt, opens the address with a
 * fresh state and suspends; a matching callback, a cancellation or a newer `start` then ends the
 * attempt through `finish`, which stores the outcome and queues the resume. The session and the
 * suspended coroutine share ownership of the attempt, while the process-wide slot refers to it
 * only weakly. Nothing here takes a lock, and the resume runs on the application object's thread,
 * so sessions belong on that thread.
 */
#include "WebAuthSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <coroutine>

namespace vantle {

struct WebAuthSession::Attempt {
    QString state;
    QString scheme;
    // Not owning; `finish` clears it, and the session's destructor finishes its attempt, so it
    // doesn't outlive the session.
    WebAuthSession* owner = nullptr;
    bool done = false;
    std::optional<QUrl> callback;
    std::optional<Failure> failure;
    std::coroutine_handle<> waiter;
};

// Suspends the starting coroutine until `finish` resumes it.
// Holds no ownership: the starting coroutine keeps the attempt alive, and
// GCC 12 may destroy a temporary of a co_await expression twice.
struct WebAuthSession::Awaiter {
    Attempt* attempt;
    // An attempt can end before the wait begins, as when the browser can't be opened; nothing
    // would resume it then, so it must not suspend.
    bool await_ready() const noexcept { return attempt->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { attempt->waiter = handle; }
    void await_resume() const noexcept {}
};

std::weak_ptr<WebAuthSession::Attempt>& WebAuthSession::pendingAttempt() {
    static std::weak_ptr<Attempt> pending;
    return pending;
}

namespace {
WebAuthSession::BrowserOpener& browserOpener() {
    static WebAuthSession::BrowserOpener opener;
    return opener;
}

QString newState() {
    // 8 words of 4 bytes make 32 random bytes, which become 43 characters once the padding is left
    // off. The URL-safe alphabet lets them stand in a query without escaping.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The encoded query split into (name, value) pairs; an item without "=" has
// no value. Names and values stay percent-encoded.
QList<std::pair<QString, std::optional<QString>>> rawQueryItems(const QString& query) {
    QList<std::pair<QString, std::optional<QString>>> items;
    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            items.append({piece, std::nullopt});
        else
            items.append({piece.left(eq), piece.mid(eq + 1)});
    }
    return items;
}

QString withState(const QString& encodedQuery, const QString& state) {
    QStringList kept;
    for (const auto& [name, value] : rawQueryItems(encodedQuery)) {
        // The name is decoded for the comparison, so "st%61te=x" is dropped too. "a=1&state=old&b"
        // comes out as "a=1&b&state=" plus the new value.
        if (QUrl::fromPercentEncoding(name.toUtf8()) == QLatin1String("state"))
            continue;
        kept.append(value ? name + QLatin1Char('=') + *value : name);
    }
    kept.append(QStringLiteral("state=") + state);
    return kept.join(QLatin1Char('&'));
}
} // namespace

WebAuthSession::~WebAuthSession() {
    if (m_attempt)
        finish(m_attempt, std::nullopt, Failure(Failure::Kind::cancelled, QStringLiteral("Cancelled")));
}

QCoro::Task<QUrl> WebAuthSession::start(QUrl url, QString callbackScheme) {
    // Ended before the new attempt is registered: this may be the session's own earlier attempt,
    // and `finish` then clears `m_attempt`.
    if (auto previous = pendingAttempt().lock())
        finish(previous, std::nullopt, Failure(Failure::Kind::cancelled, QStringLiteral("Cancelled")));

    auto attempt = std::make_shared<Attempt>();
    attempt->state = newState();
    attempt->scheme = callbackScheme.toLower();
    attempt->owner = this;
    m_attempt = attempt;
    // Registered before the browser opens, so a callback arriving while the opener still runs
    // finds its attempt.
    pendingAttempt() = attempt;

    // The query is edited in its encoded form; decoding it first would turn an escaped "%26"
    // inside a value into a separator.
    url.setQuery(withState(url.query(QUrl::FullyEncoded), attempt->state), QUrl::StrictMode);
    const BrowserOpener& opener = browserOpener();
    const bool opened = opener ? opener(url) : openWithXdgOpen(url);
    if (!opened)
        finish(attempt, std::nullopt,
               Failure(Failure::Kind::failed, QStringLiteral("Couldn't open the web browser.")));

    // `this` may be gone once the wait ends; only the attempt is read below.
    Awaiter awaiter{attempt.get()};
    co_await awaiter;
    if (attempt->failure)
        throw *attempt->failure;
    // `finish` gets either a callback or a failure from each caller, so without a failure the
    // callback is set.
    co_return *attempt->callback;
}

void WebAuthSession::cancel() {
    if (m_attempt)
        finish(m_attempt, std::nullopt, Failure(Failure::Kind::cancelled, QStringLiteral("Cancelled")));
}

bool WebAuthSession::isPending() const { return m_attempt != nullptr; }

bool WebAuthSession::deliverCallback(const QUrl& url) {
    const auto attempt = pendingAttempt().lock();
    if (!attempt || !url.isValid() || url.scheme().toLower() != attempt->scheme)
        return false;
    int matches = 0;
    int states = 0;
    for (const auto& [name, value] : rawQueryItems(url.query(QUrl::FullyEncoded))) {
        if (QUrl::fromPercentEncoding(name.toUtf8()) != QLatin1String("state"))
            continue;
        ++states;
        if (value && QUrl::fromPercentEncoding(value->toUtf8()) == attempt->state)
            ++matches;
    }
    // Exactly one state item is accepted: the right value next to a second, different one gives 2
    // states and 1 match and is refused. The attempt goes on waiting after a refusal.
    if (states != 1 || matches != 1)
        return false;
    finish(attempt, url, std::nullopt);
    return true;
}

// The attempt is taken by value because callers pass `m_attempt` itself, which is reset below; a
// reference would turn null halfway through.
void WebAuthSession::finish(std::shared_ptr<Attempt> attempt, std::optional<QUrl> callback,
                            std::optional<Failure> failure) {
    // The first outcome stands; later ones are ignored.
    if (attempt->done)
        return;
    attempt->done = true;
    attempt->callback = std::move(callback);
    attempt->failure = std::move(failure);
    if (pendingAttempt().lock() == attempt)
        pendingAttempt().reset();
    if (attempt->owner && attempt->owner->m_attempt == attempt)
        attempt->owner->m_attempt.reset();
    attempt->owner = nullptr;
    if (const auto waiter = attempt->waiter) {
        attempt->waiter = {};
        // Resumed from the event loop, never from inside the caller of
        // cancel() or deliverCallback().
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); },
                                  Qt::QueuedConnection);
    }
}

WebAuthSession::BrowserOpener WebAuthSession::setBrowserOpener(BrowserOpener opener) {
    return std::exchange(browserOpener(), std::move(opener));
}

bool WebAuthSession::openWithXdgOpen(const QUrl& url) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Success means only that xdg-open was started, not that a browser showed the page.
    return !program.isEmpty() && QProcess::startDetached(program, {url.toString(QUrl::FullyEncoded)});
}

} // namespace vantle
