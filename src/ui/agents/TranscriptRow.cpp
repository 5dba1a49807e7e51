#include "TranscriptRow.h"

#include "AgentTextView.h"
#include "RoundedPanel.h"
#include "RunPanelModel.h"
#include "SymbolView.h"
#include "ThemedLabel.h"
#include "agents/PermissionPolicy.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

namespace {
using Case = ACPSessionController::TranscriptItem::Kind::Case;
}

TranscriptRow::TranscriptRow(const Item& item, QWidget* parent) : QWidget(parent), m_item(item) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build();
}

void TranscriptRow::setItem(const Item& item) {
    if (item == m_item)
        return;
    const bool sameCase = item.kind.value == m_item.kind.value;
    m_item = item;
    if (!sameCase) {
        delete m_content;
        m_content = nullptr;
        m_label = m_detail = nullptr;
        m_agentText = nullptr;
        m_symbol = nullptr;
        build();
        return;
    }
    refresh();
}

bool TranscriptRow::isInUse() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return true;
    if (m_agentText && m_agentText->textCursor().hasSelection())
        return true;
    return (m_label && m_label->hasSelectedText()) || (m_detail && m_detail->hasSelectedText());
}

void TranscriptRow::build() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (row->count() > 0)
        delete row->takeAt(0);
    switch (m_item.kind.value) {
    case Case::userText: {
        auto* bubble = new RoundedPanel(Theme::accentLime(), 10, this);
        auto* inner = new QHBoxLayout(bubble);
        inner->setContentsMargins(12, 8, 12, 8);
        m_label = new ThemedLabel(m_item.text, Fonts::system(14), Theme::onAccent(), bubble);
        m_label->setWordWrap(true);
        m_label->setSelectable(true);
        inner->addWidget(m_label);
        row->addStretch(1);
        row->addWidget(bubble, 0, Qt::AlignRight);
        m_content = bubble;
        break;
    }
    case Case::agentText:
        m_agentText = new AgentTextView(this);
        m_agentText->setMarkdown(m_item.text);
        row->addWidget(m_agentText, 1);
        m_content = m_agentText;
        break;
    case Case::thought:
        // Thoughts stream like replies: only their new part is laid out.
        m_agentText = new AgentTextView(this, AgentTextView::Style::thought);
        m_agentText->setMarkdown(m_item.text);
        row->addWidget(m_agentText, 1);
        m_content = m_agentText;
        break;
    case Case::info:
        m_label = new ThemedLabel(m_item.text, Fonts::system(11), Theme::textTertiary(), this);
        m_label->setWordWrap(true);
        row->addWidget(m_label, 1);
        m_content = m_label;
        break;
    case Case::toolCall: {
        auto* block = new RoundedPanel(Theme::washStrong(), 6, this);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        m_symbol = new SymbolView(RunPanelModel::toolStatusSymbol(m_item.kind.status), 12, QFont::Normal,
                                  RunPanelModel::toolStatusColor(m_item.kind.status), block);
        m_label = new ThemedLabel(toolDisplayName(m_item.text), Fonts::system(13, QFont::Medium),
                                  Theme::textSecondary(), block);
        m_label->setMaximumLines(1);
        line->addWidget(m_symbol);
        line->addWidget(m_label, 1);
        column->addLayout(line);
        m_detail = new ThemedLabel(QString(), Fonts::monospaced(11), Theme::textTertiary(), block);
        m_detail->setMaximumLines(2);
        m_detail->setSelectable(true);
        column->addWidget(m_detail);
        row->addWidget(block, 0);
        row->addStretch(1);
        m_content = block;
        refresh();
        break;
    }
    }
}

void TranscriptRow::refresh() {
    switch (m_item.kind.value) {
    case Case::agentText:
    case Case::thought:
        m_agentText->setMarkdown(m_item.text);
        break;
    case Case::toolCall: {
        m_symbol->setName(RunPanelModel::toolStatusSymbol(m_item.kind.status));
        m_symbol->setColor(RunPanelModel::toolStatusColor(m_item.kind.status));
        m_label->setFullText(toolDisplayName(m_item.text));
        const std::optional<QString> detail = RunPanelModel::toolCallDetail(m_item);
        m_detail->setFullText(detail.value_or(QString()));
        m_detail->setVisible(detail.has_value());
        break;
    }
    default:
        m_label->setFullText(m_item.text);
        break;
    }
}

} // namespace vantle
