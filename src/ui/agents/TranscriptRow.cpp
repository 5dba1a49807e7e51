#include "TranscriptRow.h"

#include "AgentTextView.h"
#include "RoundedPanel.h"
#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "ToolCallBlock.h"
#include "agents/PermissionPolicy.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QHBoxLayout>

#include <algorithm>

namespace vantle {

namespace {
using Case = ACPSessionController::TranscriptItem::Kind::Case;
}

TranscriptRow::TranscriptRow(const Item& item, QWidget* parent) : QWidget(parent), m_item(item) {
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
        m_label = nullptr;
        m_agentText = nullptr;
        m_toolCall = nullptr;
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
    if (m_toolCall && m_toolCall->detailLabel() && m_toolCall->detailLabel()->hasSelectedText())
        return true;
    return m_label && m_label->hasSelectedText();
}

QSize TranscriptRow::sizeHint() const {
    return m_toolCall ? m_toolCall->sizeHint() : QWidget::sizeHint();
}

QSize TranscriptRow::minimumSizeHint() const {
    return m_toolCall ? m_toolCall->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool TranscriptRow::hasHeightForWidth() const {
    return m_toolCall || QWidget::hasHeightForWidth();
}

int TranscriptRow::heightForWidth(int width) const {
    if (m_toolCall)
        return m_toolCall->heightForWidth(std::min(m_toolCall->sizeHint().width(), std::max(0, width)));
    return QWidget::heightForWidth(width);
}

bool TranscriptRow::event(QEvent* event) {
    // The block's words changed: its width may have.
    if (event->type() == QEvent::LayoutRequest && m_toolCall)
        placeToolCall();
    return QWidget::event(event);
}

void TranscriptRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_toolCall)
        placeToolCall();
}

void TranscriptRow::placeToolCall() {
    const int width =
        std::max(m_toolCall->minimumSizeHint().width(), std::min(m_toolCall->sizeHint().width(), this->width()));
    m_toolCall->setGeometry(0, 0, width, height());
}

void TranscriptRow::build() {
    if (m_item.kind.value == Case::toolCall) {
        delete layout();
        m_toolCall = new ToolCallBlock(this);
        m_content = m_toolCall;
        refresh();
        placeToolCall();
        m_toolCall->show();
        return;
    }
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (!row) {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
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
    case Case::toolCall:
        break;
    }
}

void TranscriptRow::refresh() {
    switch (m_item.kind.value) {
    case Case::agentText:
    case Case::thought:
        m_agentText->setMarkdown(m_item.text);
        break;
    case Case::toolCall:
        m_toolCall->setCall(m_item.kind.status, toolDisplayName(m_item.text),
                            RunPanelModel::toolCallDetail(m_item));
        break;
    default:
        m_label->setFullText(m_item.text);
        break;
    }
}

} // namespace vantle
