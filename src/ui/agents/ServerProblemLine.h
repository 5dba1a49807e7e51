#pragma once

#include "RoundedPanel.h"

#include <QPointer>

namespace vantle {

class MCPServerKeeper;
class StyledButton;
class ThemedLabel;

// Why the board's local server is not running, with "Retry": shown only
// while its keeper has a problem to tell, and gone once the server runs.
class ServerProblemLine : public RoundedPanel {
    Q_OBJECT
public:
    explicit ServerProblemLine(MCPServerKeeper* keeper, QWidget* parent = nullptr);

    ThemedLabel* messageLabel() const { return m_message; }
    StyledButton* retryButton() const { return m_retry; }

private:
    void refresh();

    QPointer<MCPServerKeeper> m_keeper;
    ThemedLabel* m_message = nullptr;
    StyledButton* m_retry = nullptr;
};

} // namespace vantle
