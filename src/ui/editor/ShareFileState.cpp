/*
 * Shares one markdown file, copies its link and withdraws it, without any widgets. publish() and
 * stopSharing() turn away a call while m_working is set, then run begin() and start a static
 * coroutine. That coroutine works from a Request, a copy of the paths and hooks whose QPointers go
 * null when their objects die. It calls the share service, has the store reload its shares, and
 * reports through finish(), which clears m_working. Whether the file is shared is not kept here:
 * share() looks it up in the store on each call, and the store's fileSharesChanged is passed on as
 * changed().
 */
#include "ui/editor/ShareFileState.h"

#include "account/AnonymousShareService.h"
#include "account/ShareError.h"
#include "platform/BackgroundPool.h"
#include "platform/DateText.h"
#include "platform/ServiceConfig.h"
#include "store/BoardStore.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent>


namespace vantle {

namespace {

// The whole file as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of state held
    // for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; storing it in a QString runs the decoding, so hasError() has
    // to be asked after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString joinPath(const QString& folder, const QString& relative) {
    // Keeps a root folder from doubling the separator: "/" and "a.md" give "/a.md", "/notes" and
    // "a.md" give "/notes/a.md".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + relative;
    return folder + QLatin1Char('/') + relative;
}

} // namespace

ShareFileState::ShareFileState(BoardStore& store, QString folderPath, QString relativePath, Services services,
                               QObject* parent)
    : QObject(parent), m_store(store), m_folderPath(std::move(folderPath)),
      m_relativePath(std::move(relativePath)), m_services(std::move(services)) {
    // Empty entries are filled in here, which is why copyLink(), markCopied() and
    // confirmStopSharing() can call their hooks and the scheduler without a check.
    if (!m_services.shareService)
        m_services.shareService = &store.anonymousShareService();
    if (!m_services.scheduler) {
        // As a child of this object, the scheduler goes with it, and its pending timers too.
        m_ownScheduler = new TimerScheduler(this);
        m_services.scheduler = m_ownScheduler;
    }
    if (!m_services.copyToPasteboard) {
        m_services.copyToPasteboard = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        };
    }
    if (!m_services.askToConfirm) {
        // Held weakly, so the hook does nothing once the store is gone.
        QPointer<BoardStore> target(&store);
        m_services.askToConfirm = [target](ConfirmRequest request) {
            if (target)
                target->setConfirmRequest(std::move(request));
        };
    }
    if (m_services.serviceHost.isEmpty())
        m_services.serviceHost = QUrl(ServiceConfig::serviceUrl()).host();
    connect(&store, &BoardStore::fileSharesChanged, this, &ShareFileState::changed);
}

ShareFileState::~ShareFileState() = default;

QString ShareFileState::fileName() const {
    const qsizetype slash = m_relativePath.lastIndexOf(QLatin1Char('/'));
    // "notes/a.md" gives "a.md"; a path without a slash is already the name.
    return slash < 0 ? m_relativePath : m_relativePath.mid(slash + 1);
}

std::optional<FileShare> ShareFileState::share() const {
    // Folder and relative path form the key together, so files of the same relative path in two
    // folders have separate shares.
    const auto it = m_store.fileShares().constFind(FileSharePath{m_folderPath, m_relativePath});
    if (it == m_store.fileShares().constEnd())
        return std::nullopt;
    return *it;
}

QString ShareFileState::link() const {
    const std::optional<FileShare> current = share();
    if (!current || !m_services.shareService)
        return {};
    return m_services.shareService->shareURL(*current).toString(QUrl::FullyEncoded);
}

QString ShareFileState::notSharedText() const {
    return QStringLiteral("This will upload ") + fileName() +
           QStringLiteral(
               " to a public URL. Anyone with the link can read it. Updates aren't automatic \u2014 "
               "re-share to push edits.");
}

QString ShareFileState::copyToolTip() const {
    return m_copied ? QStringLiteral("Copied!") : QStringLiteral("Copy link");
}

QString ShareFileState::lastUpdatedText(double now) const {
    const std::optional<FileShare> current = share();
    if (!current)
        return {};
    return QStringLiteral("Last updated ") + relativeTime(current->lastSyncedAt, now);
}

QString ShareFileState::relativeTime(double then, double now, const QLocale& locale) {
    return DateText::relative(then, now, locale, DateText::Width::abbreviated);
}

std::function<std::optional<QString>()> ShareFileState::editorText(MarkdownEditorSession& session,
                                                                   const QString& folderPath,
                                                                   const QString& relativePath) {
    // The hook can outlive the session. Wherever it returns nothing, runShare() reads the file
    // from disk instead.
    QPointer<MarkdownEditorSession> target(&session);
    return [target, folderPath, relativePath]() -> std::optional<QString> {
        if (!target)
            return std::nullopt;
        // Asked on each call, not once when the hook is made: by then the session may show another
        // file, whose text must not go out under this path.
        const std::optional<FileEntry> open = target->openEntry();
        if (!open || open->folderPath != folderPath || open->relativePath != relativePath ||
            target->isLoading())
            return std::nullopt;
        // A file the editor could not read as text holds no text of its own;
        // the read from disk tells why.
        if (target->notice() == MarkdownEditorSession::Notice::readOnly)
            return std::nullopt;
        // Saved first, so that the shared text and the file agree.
        target->flush();
        return target->content();
    };
}

QString ShareFileState::message(const std::exception& error, const QString& serviceHost) {
    // Only a ShareError has a wording of its own. Its serverError kind leaves the switch and, like
    // any other exception, ends at the general "Couldn't reach" text below.
    if (const auto* shareError = dynamic_cast<const ShareError*>(&error)) {
        switch (shareError->kind()) {
        case ShareError::Kind::offline:
            return QStringLiteral("No internet \u2014 try again when connected.");
        case ShareError::Kind::tooLarge:
            return QStringLiteral("File too large to share (max 100k chars).");
        case ShareError::Kind::rateLimited:
            return QStringLiteral("Too many shares this hour. Wait a few minutes.");
        case ShareError::Kind::staleManageToken:
            return QStringLiteral("This share no longer exists. Re-share to make a new one.");
        case ShareError::Kind::notShared:
            return QStringLiteral("Not currently shared.");
        case ShareError::Kind::contentUnreadable:
            return unreadableMessage();
        case ShareError::Kind::serverError:
            break;
        }
    }
    const QString host = serviceHost.isEmpty() ? QStringLiteral("the share service") : serviceHost;
    return QStringLiteral("Couldn't reach ") + host + QStringLiteral(". Try again.");
}

ShareFileState::Request ShareFileState::request() {
    // The raw pointers become QPointers here, so the coroutines must test each one again after
    // every co_await.
    return Request{&m_store,
                   m_services.shareService,
                   this,
                   m_folderPath,
                   m_relativePath,
                   m_services.currentText,
                   m_services.copyToPasteboard,
                   m_services.serviceHost};
}

void ShareFileState::begin() {
    m_working = true;
    m_errorMessage.reset();
    emit changed();
}

void ShareFileState::finish(std::optional<QString> error) {
    // Without an error nothing needs resetting, since begin() has already cleared the message of
    // the request before.
    if (error)
        m_errorMessage = std::move(error);
    m_working = false;
    emit changed();
}

void ShareFileState::publish() {
    if (m_working)
        return;
    // begin() has to come first: a QCoro task runs at once up to its first suspension, so finish()
    // may be reached before runShare() returns. A begin() after that would leave m_working set for
    // good.
    begin();
    runShare(request());
}

void ShareFileState::stopSharing() {
    if (m_working)
        return;
    begin();
    runStopSharing(request());
}

// Static and given its Request by value, so the coroutine frame owns what it uses and can finish
// after this object is destroyed.
QCoro::Task<void> ShareFileState::runShare(Request request) {
    std::optional<QString> text;
    // The editor's text takes precedence over the disk. An empty string from it still counts as
    // text: it leads to the empty-file message, not to a read of the file.
    if (request.currentText)
        text = request.currentText();
    if (!text) {
        const QString path = joinPath(request.folderPath, request.relativePath);
        // The job runs on a pool thread, so it gets its own copy of the path and touches no
        // member.
        auto reading = QtConcurrent::run(BackgroundPool::instance(), [path] { return readUtf8(path); });
        text = co_await reading;
    }
    if (!text) {
        if (request.state)
            request.state->finish(unreadableMessage());
        co_return;
    }
    if (text->isEmpty()) {
        if (request.state)
            request.state->finish(emptyFileMessage());
        co_return;
    }
    // The service may have been destroyed while the file was read. The user then gets the same
    // words as for an unreachable service.
    if (!request.service) {
        if (request.state)
            request.state->finish(message(ShareError::serverError(0, {}), request.serviceHost));
        co_return;
    }
    std::optional<QString> failure;
    QString link;
    try {
        auto sharing = request.service->share(*text, request.folderPath, request.relativePath);
        const ShareResult result = co_await sharing;
        if (request.service)
            link = request.service->shareURL(result.share).toString(QUrl::FullyEncoded);
    } catch (const std::exception& error) {
        // Worded inside the handler, while the exception still exists; only the text is carried
        // on.
        failure = message(error, request.serviceHost);
    }
    if (failure) {
        if (request.state)
            request.state->finish(failure);
        co_return;
    }
    // share() knows only what the store holds, so the new share shows up in the view through this
    // reload.
    if (request.store)
        request.store->loadFileShares();
    // The link is copied even when the popover has gone meanwhile.
    if (request.copyToPasteboard)
        request.copyToPasteboard(link);
    if (request.state) {
        // The order lets the view see the "copied" state before m_working ends, so it goes
        // straight from busy to copied.
        request.state->markCopied();
        request.state->finish(std::nullopt);
    }
}

QCoro::Task<void> ShareFileState::runStopSharing(Request request) {
    // Needed for a withdrawal confirmed late: the Request was made when the question was asked,
    // and the service may have gone since.
    if (!request.service) {
        if (request.state)
            request.state->finish(message(ShareError::serverError(0, {}), request.serviceHost));
        co_return;
    }
    std::optional<QString> failure;
    try {
        auto unsharing = request.service->unshare(request.folderPath, request.relativePath);
        co_await unsharing;
    } catch (const std::exception& error) {
        failure = message(error, request.serviceHost);
    }
    // A failed withdrawal leaves the shares as the store last published them.
    if (!failure && request.store)
        request.store->loadFileShares();
    // An empty failure means success to finish(), so one call serves both outcomes.
    if (request.state)
        request.state->finish(failure);
}

void ShareFileState::copyLink(const QString& link) {
    m_services.copyToPasteboard(link);
    markCopied();
}

void ShareFileState::markCopied() {
    m_copied = true;
    emit changed();
    // Each copy ends its own feedback; an earlier reset is not cancelled.
    QPointer<ShareFileState> self(this);
    m_services.scheduler->after(copiedResetMs, [self] {
        // A scheduler passed in from outside can outlive this object and still run the work.
        if (!self)
            return;
        self->m_copied = false;
        emit self->changed();
    });
}

void ShareFileState::confirmStopSharing() {
    ConfirmRequest confirm;
    confirm.title = stopSharingTitle();
    confirm.message = stopSharingMessage();
    confirm.confirmLabel = QStringLiteral("Stop sharing");
    confirm.isDestructive = true;
    // Confirming starts the withdrawal as its own step, after the question
    // has gone; it runs even if the popover closed while asking.
    const Request pending = request();
    confirm.action = [pending] {
        // The call is queued on the application object, not on this one, so it is still delivered
        // when this object is destroyed in between.
        QMetaObject::invokeMethod(
            qApp,
            [pending] {
                // A living state goes through stopSharing(), which keeps the one-request-at-a-time
                // rule and shows progress. Without one there is nothing to show, and the coroutine
                // is started directly.
                if (pending.state) {
                    pending.state->stopSharing();
                } else {
                    runStopSharing(pending);
                }
            },
            Qt::QueuedConnection);
    };
    m_services.askToConfirm(std::move(confirm));
}

} // namespace vantle
