/*
 * Derives the sync screen's mode, texts and dot colour from the session's flags and the observer's
 * counts, and writes mode choices back to the session. Nothing is cached: each question reads the
 * sources again, and `changed` merely tells listeners to ask.
 */
#include "DataSyncModel.h"

#include "SyncStatusObserver.h"

#include "account/UserSession.h"
#include "platform/DateText.h"

namespace vantle {

DataSyncModel::DataSyncModel(UserSession& session, SyncStatusObserver& status, QObject* parent)
    : QObject(parent), m_session(session), m_status(status) {
    for (auto signal : {&UserSession::syncEnabledChanged, &UserSession::cloudAccessEnabledChanged,
                        &UserSession::apiTokenChanged})
        connect(&m_session, signal, this, &DataSyncModel::changed);
    connect(&m_status, &SyncStatusObserver::changed, this, &DataSyncModel::changed);
}

std::optional<DataSyncModel::SyncMode> DataSyncModel::mode() const {
    if (!m_session.syncEnabled())
        return SyncMode::localOnly;
    if (m_session.cloudAccessEnabled())
        return SyncMode::plaintext;
    return std::nullopt;
}

bool DataSyncModel::isEncryptedMode() const { return m_session.syncEnabled() && !m_session.cloudAccessEnabled(); }

// If cloud access was off, the flags read as the encrypted mode between these two calls, and a
// listener told after the first can see that.
void DataSyncModel::turnCloudOn() {
    m_session.setSyncEnabled(true);
    m_session.setCloudAccessEnabled(true);
}

void DataSyncModel::select(SyncMode chosen) {
    // In the encrypted mode mode() is empty and equals neither choice, so a click on either card
    // is carried out.
    if (mode() == chosen)
        return;
    if (chosen == SyncMode::plaintext)
        turnCloudOn();
    else
        m_session.setSyncEnabled(false);
}

void DataSyncModel::useCloud() {
    if (mode() != SyncMode::plaintext)
        turnCloudOn();
}

void DataSyncModel::stayLocal() {
    if (mode() != SyncMode::localOnly)
        m_session.setSyncEnabled(false);
}

// The first check that applies wins: with sync on, no token and no cloud access, the text is
// "Waiting for sign-in", not the encrypted notice. A sync error does not change the text; it shows
// through statusColor and errorLine.
QString DataSyncModel::statusText(double now, const QLocale& locale) const {
    if (!m_session.syncEnabled())
        return QStringLiteral("Local only");
    if (!m_session.apiToken())
        return QStringLiteral("Waiting for sign-in");
    if (isEncryptedMode())
        return QStringLiteral("Encrypted sync unavailable");
    if (!m_status.lastSyncedAt())
        return QStringLiteral("Connecting\u2026");
    return QStringLiteral("Synced ") + DateText::relative(*m_status.lastSyncedAt(), now, locale);
}

DataSyncModel::DotColor DataSyncModel::statusColor() const {
    if (!m_session.syncEnabled())
        return DotColor::gray;
    if (isEncryptedMode())
        return DotColor::warning;
    if (m_status.lastSyncError())
        return DotColor::danger;
    return DotColor::success;
}

std::optional<QString> DataSyncModel::pendingText() const {
    if (m_status.pendingCount() < 1)
        return std::nullopt;
    return QStringLiteral("%1 pending").arg(m_status.pendingCount());
}

std::optional<QString> DataSyncModel::failedText() const {
    if (m_status.failedCount() < 1)
        return std::nullopt;
    return QStringLiteral("%1 failed").arg(m_status.failedCount());
}

std::optional<QString> DataSyncModel::errorLine() const { return m_status.lastSyncError(); }

} // namespace vantle
