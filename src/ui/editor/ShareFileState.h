#pragma once

#include "model/FileShare.h"
#include "store/ConfirmRequest.h"

#include <QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vantle {

class AnonymousShareService;
class BoardStore;
class EditorScheduler;
class MarkdownEditorSession;
class TimerScheduler;

// The neighbours the popover reaches; an empty entry takes the program's
// own (the store's share service and confirmation, the clipboard, timers).
struct ShareFileServices {
    // The text an editor holds for this file, unsaved edits included
    // (written first), or nothing when no editor has it open; the file
    // on disk is read then.
    std::function<std::optional<QString>()> currentText;
    std::function<void(const QString&)> copyToPasteboard;
    std::function<void(ConfirmRequest)> askToConfirm;
    AnonymousShareService* shareService = nullptr;
    EditorScheduler* scheduler = nullptr;
    // The hosted service's host name, for the message of an unreachable
    // service.
    QString serviceHost;
};

// What the share popover of one markdown file knows and does: whether the
// file is shared (from the store's shares alone), publishing and updating
// it, copying its link with a short "copied" state, withdrawing it after a
// confirmation, and the inline error text. No widgets; lives on the GUI
// thread. A request keeps running when the popover goes: the shares are
// still reloaded and the link still copied.
class ShareFileState : public QObject {
    Q_OBJECT
public:
    static constexpr int copiedResetMs = 2000;

    using Services = ShareFileServices;

    ShareFileState(BoardStore& store, QString folderPath, QString relativePath, Services services = {},
                   QObject* parent = nullptr);
    ~ShareFileState() override;

    const QString& folderPath() const { return m_folderPath; }
    const QString& relativePath() const { return m_relativePath; }
    QString fileName() const;

    bool working() const { return m_working; }
    bool copied() const { return m_copied; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The file's share as the store publishes it; none when not shared.
    std::optional<FileShare> share() const;
    bool isShared() const { return share().has_value(); }
    // The public link of the share, or empty.
    QString link() const;

    // Texts of the view.
    QString notSharedText() const;
    QString copyToolTip() const;
    // "Last updated " and how long ago the last upload was, from `now`
    // (seconds since 1970).
    QString lastUpdatedText(double now) const;

    // Publishes the file, or pushes its current text to the existing link.
    // Ignored while a request runs.
    void publish();
    void copyLink(const QString& link);
    // Asks first; only a confirmation withdraws the link.
    void confirmStopSharing();
    void stopSharing();

    // The hook for ShareFileServices::currentText over an editor session:
    // when the session has this file open and loaded, its pending edits are
    // written and its text is what gets shared.
    static std::function<std::optional<QString>()> editorText(MarkdownEditorSession& session,
                                                              const QString& folderPath, const QString& relativePath);

    // The user text of a failure.
    static QString message(const std::exception& error, const QString& serviceHost);
    // A span of time the way a short relative description words it, in
    // the locale's words: "5 min. ago", "in 2 hr.", "3 days ago", and "now"
    // under a second apart.
    static QString relativeTime(double then, double now, const QLocale& locale = QLocale());

    static QString emptyFileMessage() { return QStringLiteral("File is empty \u2014 can't share an empty file."); }
    static QString unreadableMessage() { return QStringLiteral("Can't read this file as text."); }
    static QString stopSharingTitle() { return QStringLiteral("Stop sharing this file?"); }
    static QString stopSharingMessage() {
        return QStringLiteral("The link will return 404 within ~30s. Anyone you sent it to won't be able to read it anymore.");
    }

signals:
    // Any field the view shows changed, the store's shares included.
    void changed();

private:
    // What a running request needs after the popover may have gone.
    struct Request {
        QPointer<BoardStore> store;
        QPointer<AnonymousShareService> service;
        QPointer<ShareFileState> state;
        QString folderPath;
        QString relativePath;
        std::function<std::optional<QString>()> currentText;
        std::function<void(const QString&)> copyToPasteboard;
        QString serviceHost;
    };

    Request request();
    void begin();
    void finish(std::optional<QString> error);
    void markCopied();

    static QCoro::Task<void> runShare(Request request);
    static QCoro::Task<void> runStopSharing(Request request);

    BoardStore& m_store;
    QString m_folderPath;
    QString m_relativePath;
    Services m_services;
    TimerScheduler* m_ownScheduler = nullptr;
    bool m_working = false;
    bool m_copied = false;
    std::optional<QString> m_errorMessage;
};

} // namespace vantle
