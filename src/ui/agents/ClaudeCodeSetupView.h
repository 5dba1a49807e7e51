#pragma once

#include "ClaudeCodeSetupState.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace vantle {

class BlurModalModifier;
class BoardStore;
class BoolBinding;
class CopyableCommandBlock;
class HarnessToolRow;
class PickerSegment;
class ServerProblemLine;
class ThemedLabel;

// The profile's "AI tools" screen: one row per agent tool with its status
// and a "Set up" button that opens the tool's set-up details in a blurred
// modal, and, folded away, the command lines for connecting a tool to the
// local MCP server by hand.
class ClaudeCodeSetupView : public QWidget {
    Q_OBJECT
public:
    ClaudeCodeSetupView(BoardStore& store, std::function<void()> onBack, QWidget* parent = nullptr);
    ~ClaudeCodeSetupView() override;

    const ClaudeCodeSetupState& state() const { return m_state; }
    void selectTool(AISetupTool tool);
    void setShowAdvanced(bool show);
    // Opens the set-up details of `harness` (what "Set up" does).
    void openDetails(const HarnessDefinition& harness);

    // For tests.
    QAbstractButton* setUpButton(const QString& harnessId) const;
    QString badgeWord(const QString& harnessId) const;
    QString statusLine(const QString& harnessId) const;
    QAbstractButton* disclosureButton() const { return m_disclosure; }
    QWidget* manualCard() const { return m_manualCard; }
    QAbstractButton* segment(AISetupTool tool) const;
    CopyableCommandBlock* commandBlock() const { return m_command; }
    ThemedLabel* serverMessage() const { return m_serverMessage; }
    ServerProblemLine* serverProblemLine() const { return m_serverProblem; }
    BoolBinding* copiedText() const { return m_copiedText; }
    // The details' modal, made when they first open.
    BlurModalModifier* modal() const { return m_modal; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshRows();
    void refreshManual();
    void detailsPresentedChanged(bool presented);

    QPointer<BoardStore> m_store;
    std::function<void()> m_onBack;
    ClaudeCodeSetupState m_state;
    QHash<QString, HarnessToolRow*> m_rows;
    QAbstractButton* m_disclosure = nullptr;
    QWidget* m_manualCard = nullptr;
    QMap<AISetupTool, PickerSegment*> m_segments;
    CopyableCommandBlock* m_command = nullptr;
    ThemedLabel* m_serverMessage = nullptr;
    ServerProblemLine* m_serverProblem = nullptr;
    BoolBinding* m_copiedText = nullptr;
    BoolBinding* m_detailsPresented = nullptr;
    BlurModalModifier* m_modal = nullptr;
};

} // namespace vantle
