#pragma once

#include "agents/ACPSessionController.h"

#include <QWidget>

namespace vantle {

class AgentTextView;
class SymbolView;
class ThemedLabel;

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
    // none. A reply and a thought are drawn by agentText().
    ThemedLabel* textLabel() const { return m_label; }
    AgentTextView* agentText() const { return m_agentText; }
    SymbolView* statusSymbol() const { return m_symbol; }
    ThemedLabel* detailLabel() const { return m_detail; }

private:
    void build();
    void refresh();

    Item m_item;
    QWidget* m_content = nullptr;
    ThemedLabel* m_label = nullptr;
    AgentTextView* m_agentText = nullptr;
    SymbolView* m_symbol = nullptr;
    ThemedLabel* m_detail = nullptr;
};

} // namespace vantle
