#pragma once

#include "DataSyncModel.h"

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;

namespace vantle {

class BadgeLabel;
class BoardStore;
class IconTile;
class SyncEngine;
class SyncStatusObserver;
class ThemedLabel;
class UserSession;

// The profile's data and sync pane: Local only or Cloud as two cards, the
// notice that leads out of the retired encrypted mode, the readable-form
// warning and the one-line sync status. Its widgets are made once and
// follow the session and the status observer.
class DataSyncView : public QWidget {
    Q_OBJECT
public:
    // `engine` gives the store's sync engine each time the pane shows.
    DataSyncView(UserSession& session, std::function<SyncEngine*()> engine, std::function<void()> onBack,
                 QWidget* parent = nullptr);

    DataSyncModel& model() const { return *m_model; }
    SyncStatusObserver& status() const { return *m_status; }
    QAbstractButton* modeCard(DataSyncModel::SyncMode mode) const { return m_cards[int(mode)].button; }
    bool cardShowsActive(DataSyncModel::SyncMode mode) const;
    QWidget* encryptedNotice() const { return m_notice; }
    QAbstractButton* useCloudButton() const { return m_useCloud; }
    QAbstractButton* stayLocalButton() const { return m_stayLocal; }
    QWidget* readableWarning() const { return m_warning; }
    ThemedLabel* statusLabel() const { return m_statusText; }
    ThemedLabel* pendingLabel() const { return m_pending; }
    ThemedLabel* failedLabel() const { return m_failed; }
    ThemedLabel* errorLabel() const { return m_error; }
    QColor dotColor() const;

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ModeCard {
        QAbstractButton* button = nullptr;
        IconTile* icon = nullptr;
        BadgeLabel* badge = nullptr;
        IconTile* mark = nullptr;
    };
    QAbstractButton* makeModeCard(DataSyncModel::SyncMode mode, QWidget* parent);

    std::function<SyncEngine*()> m_engine;
    std::function<void()> m_onBack;
    SyncStatusObserver* m_status;
    DataSyncModel* m_model;
    std::array<ModeCard, 2> m_cards;
    QWidget* m_notice = nullptr;
    QAbstractButton* m_useCloud = nullptr;
    QAbstractButton* m_stayLocal = nullptr;
    QWidget* m_warning = nullptr;
    QWidget* m_dot = nullptr;
    ThemedLabel* m_statusText = nullptr;
    ThemedLabel* m_pending = nullptr;
    ThemedLabel* m_failed = nullptr;
    ThemedLabel* m_error = nullptr;
};

} // namespace vantle
