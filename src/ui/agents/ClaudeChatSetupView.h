#pragma once

#include "ClaudeChatSetupState.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vantle {

class BoardStore;
class BoolBinding;
class StyledButton;
class ThemedLabel;
class UserSession;

// The profile's Claude chat screen: the four steps that connect the chat
// service's web app to the board through the hosted remote connector, whose
// URL carries the account's API token (made on request when the account has
// none). Needs a signed-in account with cloud access, and says so otherwise.
class ClaudeChatSetupView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kChatWebName = "Claude.ai";
    static constexpr const char* kSettingsURL = "https://claude.ai/settings/integrations";

    ClaudeChatSetupView(UserSession& session, BoardStore& store, std::function<void()> onBack,
                        std::function<void()> onGoToDataSync, QWidget* parent = nullptr);

    ClaudeChatSetupState::Card shownCard() const;
    QString connectorURL() const;
    bool showsToken() const { return m_showToken; }
    bool isGeneratingToken() const { return m_generating; }

    // For tests.
    QAbstractButton* generateButton() const;
    ThemedLabel* urlLabel() const { return m_url; }
    QAbstractButton* eyeButton() const { return m_eye; }
    QAbstractButton* copyButton() const;
    QAbstractButton* goToDataSyncButton() const { return m_goToDataSync; }
    QAbstractButton* openSettingsButton() const { return m_openSettings; }
    QWidget* privacyNote() const { return m_privacy; }

private:
    QCoro::Task<void> generateToken();
    void refresh();

    QPointer<UserSession> m_session;
    QPointer<BoardStore> m_store;
    std::function<void()> m_onBack;
    std::function<void()> m_onGoToDataSync;
    bool m_showToken = false;
    bool m_generating = false;
    BoolBinding* m_copiedURL;

    QWidget* m_signedOut = nullptr;
    QWidget* m_needsCloud = nullptr;
    QWidget* m_steps = nullptr;
    StyledButton* m_generate = nullptr;
    QWidget* m_urlRow = nullptr;
    ThemedLabel* m_url = nullptr;
    QAbstractButton* m_eye = nullptr;
    StyledButton* m_copy = nullptr;
    QAbstractButton* m_goToDataSync = nullptr;
    QAbstractButton* m_openSettings = nullptr;
    QWidget* m_privacy = nullptr;
};

} // namespace vantle
