#pragma once

#include "RoundedPanel.h"
#include "agents/ACPPermissionRequest.h"

#include <QList>

class QHBoxLayout;

namespace vantle {

class StyledButton;
class ThemedLabel;

// The one permission request the agent waits on: its tool, a preview of its
// input, and one button per option in the agent's order, the allowing ones
// emphasised.
class PermissionBlock : public RoundedPanel {
    Q_OBJECT
public:
    explicit PermissionBlock(QWidget* parent = nullptr);

    // Rebuilds only when the request differs from the one shown.
    void setRequest(const ACPPermissionRequest& request);
    const ACPPermissionRequest& request() const { return m_request; }

    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* previewLabel() const { return m_preview; }
    // Says how many more requests wait behind this one; hidden when none do.
    void setWaitingCount(int more);
    ThemedLabel* waitingLabel() const { return m_waiting; }
    QList<StyledButton*> optionButtons() const { return m_buttons; }

signals:
    void optionChosen(const ACPPermissionRequest& request, const QString& optionId);

private:
    ACPPermissionRequest m_request;
    bool m_hasRequest = false;
    ThemedLabel* m_title = nullptr;
    RoundedPanel* m_previewBox = nullptr;
    ThemedLabel* m_preview = nullptr;
    QHBoxLayout* m_options = nullptr;
    ThemedLabel* m_waiting = nullptr;
    QList<StyledButton*> m_buttons;
};

} // namespace vantle
