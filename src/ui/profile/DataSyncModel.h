#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

class SyncStatusObserver;
class UserSession;

// The rules of the data and sync screen, without widgets. The mode is the
// session's pair of flags: sync off is local only, sync and cloud access on
// is Cloud, and sync on without cloud access is the retired encrypted mode,
// in which neither card is active.
class DataSyncModel : public QObject {
    Q_OBJECT
public:
    enum class SyncMode { localOnly, plaintext };
    enum class DotColor { gray, warning, danger, success };

    DataSyncModel(UserSession& session, SyncStatusObserver& status, QObject* parent = nullptr);

    std::optional<SyncMode> mode() const;
    bool isEncryptedMode() const;
    bool isActive(SyncMode mode) const { return this->mode() == mode; }
    bool showsReadableWarning() const { return mode() == SyncMode::plaintext; }

    // A mode card's click; the active mode's card writes nothing.
    void select(SyncMode mode);
    // The encrypted-mode notice's buttons.
    void useCloud();
    void stayLocal();

    // The status line at time `now` (seconds since 1970), its time told in
    // `locale`'s words.
    QString statusText(double now, const QLocale& locale = QLocale()) const;
    DotColor statusColor() const;
    std::optional<QString> pendingText() const;
    std::optional<QString> failedText() const;
    std::optional<QString> errorLine() const;

signals:
    void changed();

private:
    void turnCloudOn();

    UserSession& m_session;
    SyncStatusObserver& m_status;
};

} // namespace vantle
