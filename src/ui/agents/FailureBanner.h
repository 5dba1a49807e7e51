/*
 * Declares a panel that holds no run state: its owner sets the message and answers retryRequested.
 */
#pragma once

#include "RoundedPanel.h"

namespace vantle {

class StyledButton;
class ThemedLabel;

// The message of a failed run, with "Retry".
class FailureBanner : public RoundedPanel {
    Q_OBJECT
public:
    explicit FailureBanner(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    ThemedLabel* messageLabel() const { return m_message; }
    StyledButton* retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    // Both are children of the panel, which deletes them.
    ThemedLabel* m_message = nullptr;
    StyledButton* m_retry = nullptr;
};

} // namespace vantle
