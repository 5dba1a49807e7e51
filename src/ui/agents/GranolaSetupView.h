#pragma once

#include "GranolaSetupState.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLineEdit;

namespace vantle {

class BoardStore;
class RoundedPanel;
class SetupStatusHeader;
class ThemedLabel;
class UserSession;

// The profile's Granola screen: connects the user's Granola account (OAuth
// in the browser), shows the attempt's progress and outcome, offers "Get
// tasks" and "Disconnect" once connected, and keeps the user's name in
// meetings for the scan service.
class GranolaSetupView : public QWidget {
    Q_OBJECT
public:
    // Runs the browser authorization; throws GranolaAuthError and the like.
    using Connect = std::function<QCoro::Task<void>()>;

    static constexpr const char* kGranolaURL = "https://www.granola.ai";

    GranolaSetupView(UserSession& session, BoardStore& store, std::function<void()> onBack,
                     std::function<void()> onSignIn, std::function<void()> triggerGranolaScan,
                     QWidget* parent = nullptr);

    // Replaces Granola's authorization and its cancel (tests).
    void setConnect(Connect connect) { m_connect = std::move(connect); }
    void setCancelConnect(std::function<void()> cancel) { m_cancelConnect = std::move(cancel); }

    const GranolaSetupState& state() const { return m_state; }

    // For tests.
    SetupStatusHeader* statusHeader() const { return m_header; }
    ThemedLabel* hintLabel() const { return m_hint; }
    RoundedPanel* accessCard() const { return m_accessCard; }
    QAbstractButton* getTasksButton() const { return m_getTasks; }
    QAbstractButton* disconnectButton() const { return m_disconnect; }
    QAbstractButton* connectButton() const { return m_connectButton; }
    QAbstractButton* openGranolaButton() const { return m_open; }
    // Shown while "Connecting…": ends the attempt (Escape too).
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* signInButton() const { return m_signIn; }
    QLineEdit* nameField() const { return m_name; }
    QAbstractButton* saveButton() const { return m_save; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> connectGranola();
    // Ends the running attempt: back to the idle texts at once, the
    // browser's wait ended, and whatever the attempt brings back dropped.
    void cancelConnect();
    void disconnect();
    void saveName();
    void refreshAccess();

    QPointer<UserSession> m_session;
    QPointer<BoardStore> m_store;
    std::function<void()> m_onBack;
    std::function<void()> m_onSignIn;
    std::function<void()> m_triggerGranolaScan;
    Connect m_connect;
    std::function<void()> m_cancelConnect;
    GranolaSetupState m_state;
    // The running attempt's: set when it is cancelled.
    std::shared_ptr<bool> m_attemptCancelled;

    RoundedPanel* m_accessCard = nullptr;
    SetupStatusHeader* m_header = nullptr;
    ThemedLabel* m_hint = nullptr;
    QWidget* m_connectedActions = nullptr;
    QWidget* m_connectActions = nullptr;
    QAbstractButton* m_getTasks = nullptr;
    QAbstractButton* m_disconnect = nullptr;
    QAbstractButton* m_connectButton = nullptr;
    QAbstractButton* m_open = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_signIn = nullptr;
    QLineEdit* m_name = nullptr;
    QAbstractButton* m_save = nullptr;
};

} // namespace vantle
