// The meeting scan into the Inbox and the clearing of what Granola brought.

#include "BoardStore.h"
#include "ErrorText.h"

#include "meetings/GranolaAuth.h"
#include "meetings/GranolaScanService.h"
#include "meetings/MeetingImport.h"
#include "meetings/MeetingTranscriptFile.h"
#include "meetings/ScannedMeetingLedger.h"
#include "model/DatabaseManager.h"
#include "platform/Defaults.h"
#include "vault/FolderManager.h"

#include <QCoreApplication>

namespace vantle {

namespace {
// The store's operations as the import's callbacks. They hold the store
// weakly, and `current` says whether the scan is still the store's own (the
// store lives and Granola was not cleared since): when it is not, they answer
// as a board without Inbox or Granola and write nothing.
GranolaImportDependencies importDependencies(const QPointer<BoardStore>& store, const std::function<bool()>& current,
                                             const QPointer<QObject>& scanScope) {
    GranolaImportDependencies deps;
    deps.isConnected = [store, current] { return current() && store->granolaConnected(); };
    deps.inboxColumnId = [store, current]() -> std::optional<QString> {
        if (!current())
            return std::nullopt;
        const std::optional<Column> inbox = store->inboxColumn();
        return inbox ? std::optional(inbox->id) : std::nullopt;
    };
    deps.addCard = [store, current](const Card& card) { return current() && store->addCard(card); };
    deps.scan = [scanScope](int days, QString columnId) {
        return GranolaScanService::scan(days, std::move(columnId), scanScope);
    };
    deps.writeMeeting = [store, current](const GranolaMeetingArtifact& meeting) {
        if (!current())
            throw Error(QStringLiteral("Granola was disconnected."));
        return MeetingTranscriptFile::write(meeting, store->folderManager().firstFolderOrDefault(), store->db());
    };
    deps.linkFile = [store, current](const QString& fileId, const QString& cardId) {
        if (!current())
            throw Error(QStringLiteral("Granola was disconnected."));
        store->db().linkFile(cardId, fileId, true);
    };
    return deps;
}
} // namespace

QCoro::Task<void> BoardStore::scanGranola() {
    if (m_isScanningGranola || !m_granolaConnected)
        co_return;
    m_isScanningGranola = true;
    emit isScanningGranolaChanged();

    const QPointer<BoardStore> self(this);
    const quint64 epoch = m_granolaEpoch;
    const auto current = [self, epoch] { return self && self->m_granolaEpoch == epoch; };
    // Its end (a clearing, or the store going) aborts the scan's request, so
    // no frame, reply or callback of the scan outlives the store.
    const QPointer<QObject> scope = new QObject(this);
    m_granolaScanScope = scope;
    QCoro::Task<GranolaImportOutcome> importing =
        importGranolaMeetings(granolaScanDays, importDependencies(self, current, scope));
    const GranolaImportOutcome outcome = co_await std::move(importing);
    delete scope.data();
    if (!current())
        co_return; // cleared meanwhile: the clearing ended this scan

    switch (outcome.kind) {
    case GranolaImportOutcome::Kind::imported:
        showToast(QStringLiteral("%1 task%2 uncovered").arg(outcome.count).arg(outcome.count == 1 ? "" : "s"),
                  ToastMessage::ToastType::success);
        break;
    case GranolaImportOutcome::Kind::failed:
        showToast(outcome.message, ToastMessage::ToastType::error);
        break;
    case GranolaImportOutcome::Kind::nothingNew:
        showToast(QStringLiteral("No new tasks found"), ToastMessage::ToastType::info);
        break;
    case GranolaImportOutcome::Kind::notConnected:
        // The stored token was refused (or can no longer be renewed): it is
        // no connection any more, so the next look at the stored token (the
        // profile, the set-up screen, the next start) says so too and offers
        // to connect again. The scanned-meeting list and the name stay.
        Defaults::standard().remove(GranolaAuth::tokenDefaultsKey());
        markGranolaDisconnected();
        showToast(QStringLiteral("Granola connection expired. Reconnect in Profile."), ToastMessage::ToastType::error);
        break;
    }
    m_isScanningGranola = false;
    emit isScanningGranolaChanged();
}

void BoardStore::clearGranolaTasks() {
    ++m_granolaEpoch;
    if (m_isScanningGranola) {
        m_isScanningGranola = false;
        emit isScanningGranolaChanged();
    }
    delete m_granolaScanScope.data(); // aborts the running scan's request
    Defaults& defaults = Defaults::standard();
    defaults.remove(GranolaAuth::tokenDefaultsKey());
    defaults.remove(ScannedMeetingLedger::defaultsKey());
    defaults.remove(GranolaScanService::displayNameDefaultsKey());

    try {
        m_db->deleteCards(CardSource::granola);
    } catch (const std::exception& error) {
        showToast(QStringLiteral("Failed to clear Granola tasks: ") + describe(error),
                  ToastMessage::ToastType::error);
    }

    // Cards of the database whose delete failed come back with the reload.
    bool removedAny = false;
    for (QList<Card>& cards : m_cardsByColumn) {
        if (cards.removeIf([](const Card& card) { return card.source == CardSource::granola; }) > 0)
            removedAny = true;
    }
    if (removedAny)
        emit cardsByColumnChanged();
    rebuildCardColumnIndex();
    markGranolaDisconnected();

    // A reload that read before the delete would bring the cards back: only
    // reloads started from now on may apply.
    m_newestAppliedReload = m_reloadsStarted + 1;
    QMetaObject::invokeMethod(
        this, [this] { reload(); }, Qt::QueuedConnection);
}

void BoardStore::setGranolaConnected(bool connected) {
    if (m_granolaConnected == connected)
        return;
    m_granolaConnected = connected;
    emit granolaConnectedChanged();
}

void BoardStore::markGranolaDisconnected() {
    if (!m_granolaConnected)
        return;
    m_granolaConnected = false;
    emit granolaConnectedChanged();
}

} // namespace vantle
