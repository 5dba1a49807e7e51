#pragma once

#include "RoundedPanel.h"
#include "RunPanelModel.h"

namespace vantle {

class ComposerField;
class StyledButton;

// The bottom row of the run panel: the message field and the one control
// that fits the phase ("Stop", the send button or "New session").
class RunComposer : public QWidget {
    Q_OBJECT
public:
    explicit RunComposer(RunPanelModel& model, QWidget* parent = nullptr);

    ComposerField* field() const { return m_field; }
    // "Stop" or "New session"; hidden while the send button shows.
    StyledButton* actionButton() const { return m_action; }
    StyledButton* sendButton() const { return m_send; }

    void setPhase(const RunPanelModel::Phase& phase);
    void focusField();

private:
    void refreshSend();

    RunPanelModel& m_model;
    RunPanelModel::Phase m_phase;
    RoundedPanel* m_box = nullptr;
    ComposerField* m_field = nullptr;
    StyledButton* m_action = nullptr;
    StyledButton* m_send = nullptr;
    bool m_syncing = false;
};

} // namespace vantle
