#pragma once

#include "agents/ACPSessionController.h"

#include <QWidget>

namespace vantle {

class AgentTextView;
class ThemedLabel;
class ToolCallBlock;

// One transcript item drawn by its kind: the user's bubble, the agent's
// reply, a thought, an info line or a tool-call block. Updated in place when
// its item changes.
class TranscriptRow : public QWidget {
    Q_OBJECT
public:
    using Item = ACPSessionController::TranscriptItem;

    explicit TranscriptRow(const Item& item, QWidget* parent = nullptr);

    const Item& item() const { return m_item; }
    void setItem(const Item& item);
    // The person is using it: text selected in it, or the keys in it.
    bool isInUse() const;

    // The parts a test or a screen reader looks at; null when the kind has
    // none. A reply and a thought are drawn by agentText(), a tool call by
    // toolCall().
    ThemedLabel* textLabel() const { return m_label; }
    AgentTextView* agentText() const { return m_agentText; }
    ToolCallBlock* toolCall() const { return m_toolCall; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    // A tool call has no layout: its block keeps to its own width at the
    // leading edge.
    void placeToolCall();
    // Nor has the person's bubble: it takes its words' width, up to the
    // row's, at the trailing edge.
    bool isBubble() const;
    void measureBubble();
    void placeBubble();
    int bubbleHeight(int width) const;

    Item m_item;
    QWidget* m_content = nullptr;
    ThemedLabel* m_label = nullptr;
    AgentTextView* m_agentText = nullptr;
    ToolCallBlock* m_toolCall = nullptr;
    // The bubble's width with its words on their own lines.
    int m_bubbleWidth = 0;
};

} // namespace vantle
