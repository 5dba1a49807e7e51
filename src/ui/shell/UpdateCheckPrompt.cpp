/*
 * Turns the updater's status changes into a message box. A check the user asks for goes through
 * run, which starts it and shows its result whatever that is; announceBackgroundCheck starts
 * nothing and shows a box just when the updater has a release to announce. Both listen for one
 * finished status, disconnect, and pass to show, which takes its wording from outcomeOf.
 */
#include "UpdateCheckPrompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace vantle {

UpdateCheckPrompt::Outcome UpdateCheckPrompt::outcomeOf(const Updater& updater) {
    using Status = Updater::Status;
    switch (updater.status()) {
    case Status::idle:
    case Status::checking:
        // Empty text means there is nothing to tell yet; run relies on this to keep waiting.
        return {};
    case Status::updateAvailable:
        return {updater.statusMessage(),
                updater.availableRelease() ? updater.availableRelease()->notes : QString(),
                updater.availableRelease().has_value()};
    case Status::upToDate:
    case Status::failed:
    case Status::unavailable:
        return {updater.statusMessage(), {}, false};
    }
    return {};
}

void UpdateCheckPrompt::run(Updater& updater, QWidget* parent) {
    QPointer<QWidget> owner(parent);
    QPointer<Updater> guard(&updater);
    // One answer per request: the first finished status after it.
    // Held by the slot itself: it goes with the connection, also when the
    // updater goes first.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&updater, &Updater::statusChanged, &updater, [guard, owner, connection] {
        if (!guard || outcomeOf(*guard).text.isEmpty())
            return;
        QObject::disconnect(*connection);
        show(*guard, owner);
    });
    // Comes after connecting, so a status that changes during this very call is still seen.
    updater.checkForUpdates();
}

void UpdateCheckPrompt::announceBackgroundCheck(Updater& updater, std::function<QWidget*()> parent) {
    QPointer<Updater> guard(&updater);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&updater, &Updater::statusChanged, &updater,
                                   [guard, parent = std::move(parent), connection] {
        // Any status but checking ends the wait, a failure or idle included, and then no box
        // appears unless a release is due. Call this before the background check finishes, or its
        // result is missed.
        if (!guard || guard->status() == Updater::Status::checking)
            return;
        QObject::disconnect(*connection);
        // The parent is asked for at this moment, so the box attaches to the window that suits now
        // and not the one at launch.
        if (guard->takeReleaseToAnnounce())
            show(*guard, parent ? parent() : nullptr);
    });
}

QMessageBox* UpdateCheckPrompt::show(Updater& updater, QWidget* parent) {
    const Outcome outcome = outcomeOf(updater);
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    // The box deletes itself on closing, so callers must not keep the returned pointer past that
    // without a guard.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateCheck"));
    box->setWindowTitle(QStringLiteral("Check for Updates"));
    // Shows the status message literally, even if it contains markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(outcome.text);
    box->setIcon(updater.status() == Updater::Status::failed ||
                         updater.status() == Updater::Status::unavailable
                     ? QMessageBox::Warning
                     : QMessageBox::Information);
    if (!outcome.details.isEmpty())
        box->setInformativeText(outcome.details);
    if (outcome.offersRelease) {
        QPushButton* view = box->addButton(QString::fromLatin1(kViewRelease), QMessageBox::AcceptRole);
        // The box can stay open after the updater is destroyed; the click then just closes it.
        QPointer<Updater> guard(&updater);
        QObject::connect(view, &QAbstractButton::clicked, box, [guard] {
            if (guard)
                guard->openReleasePage();
        });
        box->addButton(QMessageBox::Close);
        box->setDefaultButton(view);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    // Returns at once, leaving the box open and modal to its parent window, so the slots above do
    // not block.
    box->open();
    return box;
}

} // namespace vantle
