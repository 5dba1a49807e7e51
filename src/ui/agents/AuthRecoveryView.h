#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace vantle {

class StyledButton;
class ThemedLabel;

// Shown in place of transcript and composer while the agent's own login has
// expired: how to sign in again with the command-line tool, a copy button
// for the command, a button that opens the user's terminal, and a retry.
class AuthRecoveryView : public QWidget {
    Q_OBJECT
public:
    AuthRecoveryView(const QString& detail, QWidget* parent = nullptr);

    bool copied() const { return m_copied; }
    StyledButton* copyButton() const { return m_copy; }
    StyledButton* terminalButton() const { return m_terminal; }
    StyledButton* retryButton() const { return m_retry; }
    ThemedLabel* detailLabel() const { return m_detail; }

    // Puts "claude" on the clipboard as plain text; the button then reads "Copied".
    void copyLoginCommand();
    // Starts the user's terminal: `x-terminal-emulator`, else $TERMINAL.
    // Nothing happens (and nothing is reported) when neither can be started.
    static void openTerminal();
    // The program openTerminal() would start, if any.
    static std::optional<QString> terminalProgram();

signals:
    void retryRequested();

private:
    bool m_copied = false;
    StyledButton* m_copy = nullptr;
    StyledButton* m_terminal = nullptr;
    StyledButton* m_retry = nullptr;
    ThemedLabel* m_detail = nullptr;
};

} // namespace vantle
