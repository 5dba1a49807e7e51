#include "DataSyncModel.h"

#include "SyncStatusObserver.h"

#include "account/UserSession.h"

#include <array>
#include <cmath>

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

void DataSyncModel::turnCloudOn() {
    m_session.setSyncEnabled(true);
    m_session.setCloudAccessEnabled(true);
}

void DataSyncModel::select(SyncMode chosen) {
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

QString DataSyncModel::statusText(double now) const {
    if (!m_session.syncEnabled())
        return QStringLiteral("Local only");
    if (!m_session.apiToken())
        return QStringLiteral("Waiting for sign-in");
    if (isEncryptedMode())
        return QStringLiteral("Encrypted sync unavailable");
    if (!m_status.lastSyncedAt())
        return QStringLiteral("Connecting\u2026");
    return QStringLiteral("Synced ") + relativeTime(*m_status.lastSyncedAt(), now);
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

QString DataSyncModel::relativeTime(double when, double now) {
    const double delta = when - now;
    const double seconds = std::abs(delta);
    struct Unit {
        double seconds;
        const char* name;
    };
    static constexpr std::array<Unit, 7> units{{{31536000, "year"},
                                                {2592000, "month"},
                                                {604800, "week"},
                                                {86400, "day"},
                                                {3600, "hour"},
                                                {60, "minute"},
                                                {1, "second"}}};
    for (const Unit& unit : units) {
        const qint64 count = qint64(std::floor(seconds / unit.seconds));
        if (count < 1)
            continue;
        const QString amount =
            QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(unit.name), count == 1 ? QString() : QStringLiteral("s"));
        return delta < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

} // namespace vantle
