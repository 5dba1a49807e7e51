/*
 * Draws one transcript item with the widget its kind calls for, and swaps that widget only when
 * the kind changes. build() makes the parts, refresh() puts new words into them, and setItem()
 * chooses between the two. Replies, thoughts and info lines sit in a horizontal layout; tool calls
 * and the person's bubble have none, so the size hints, heightForWidth() and the place methods
 * answer for them by hand.
 */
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
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vantle {

namespace {
using Case = ACPSessionController::TranscriptItem::Kind::Case;

// The bubble's padding around the person's words.
constexpr int kBubbleSide = 12;
constexpr int kBubbleEnd = 8;
} // namespace

TranscriptRow::TranscriptRow(const Item& item, QWidget* parent) : QWidget(parent), m_item(item) {
    build();
}

// Within a kind the widgets stay and only take the new words, so a streamed reply is not built
// again at each update.
void TranscriptRow::setItem(const Item& item) {
    if (item == m_item)
        return;
    const bool sameCase = item.kind.value == m_item.kind.value;
    m_item = item;
    if (!sameCase) {
        // m_content is, or is the parent of, the other parts, so this one delete frees them all
        // and their pointers have to be cleared with it.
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
    if (isBubble())
        return {m_bubbleWidth, bubbleHeight(m_bubbleWidth)};
    return m_toolCall ? m_toolCall->sizeHint() : QWidget::sizeHint();
}

QSize TranscriptRow::minimumSizeHint() const {
    if (isBubble())
        return {0, 0};
    return m_toolCall ? m_toolCall->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool TranscriptRow::hasHeightForWidth() const {
    return m_toolCall || isBubble() || QWidget::hasHeightForWidth();
}

// Measures at the width the content will really get, not the width offered. With a bubble 200
// wide, an offer of 500 gives the height at 200 and an offer of 120 the height at 120.
int TranscriptRow::heightForWidth(int width) const {
    if (isBubble())
        return bubbleHeight(std::min(m_bubbleWidth, std::max(0, width)));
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
    if (isBubble())
        placeBubble();
}

// The label is tested as well as the kind: after a change of kind m_item is new before build() has
// made the label, and bubbleHeight() uses it.
bool TranscriptRow::isBubble() const { return m_item.kind.value == Case::userText && m_label; }

int TranscriptRow::bubbleHeight(int width) const {
    return m_label->heightForWidth(std::max(1, width - 2 * kBubbleSide)) + 2 * kBubbleEnd;
}

void TranscriptRow::measureBubble() {
    // The words' own width: their widest line in the label's font.
    const QFontMetricsF metrics(m_label->font());
    qreal widest = 0;
    for (const QString& line : m_item.text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Rounded up with one pixel to spare, so that a line that just fits does not wrap: a widest
    // line of 80.2 gives 81 + 1 + 24 = 106.
    m_bubbleWidth = int(std::ceil(widest)) + 1 + 2 * kBubbleSide;
}

void TranscriptRow::placeBubble() {
    // In a row 300 wide a bubble of 106 starts at 194; visualRect() mirrors that to 0 when the
    // layout runs right to left.
    const int width = std::min(m_bubbleWidth, this->width());
    const int height = bubbleHeight(width);
    // At the trailing edge.
    m_content->setGeometry(
        QStyle::visualRect(layoutDirection(), rect(), QRect(this->width() - width, 0, width, height)));
    m_label->setGeometry(kBubbleSide, kBubbleEnd, std::max(0, width - 2 * kBubbleSide),
                         std::max(0, height - 2 * kBubbleEnd));
}

void TranscriptRow::placeToolCall() {
    // The minimum is applied last and so wins over the row's width: in a very narrow row the block
    // reaches past the edge instead of shrinking further.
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
        // A child made after its parent was shown stays hidden until told otherwise, and no layout
        // does that here.
        m_toolCall->show();
        return;
    }
    if (m_item.kind.value == Case::userText) {
        // Placed by hand: a layout would give a wrapping label a narrow
        // column of its own choosing, not the words' width.
        delete layout();
        auto* bubble = new RoundedPanel(Theme::accentLime(), 10, this);
        m_label = new ThemedLabel(m_item.text, Fonts::system(14), Theme::onAccent(), bubble);
        m_label->setWordWrap(true);
        m_label->setSelectable(true);
        m_content = bubble;
        measureBubble();
        placeBubble();
        bubble->show();
        return;
    }
    // The cast holds because this function gives the row its layout, and always as a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (!row) {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    while (row->count() > 0)
        delete row->takeAt(0);
    switch (m_item.kind.value) {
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
    case Case::userText:
    case Case::toolCall:
        break;
    }
}

// Relies on build() having made the part for the current kind. The default case serves the bubble
// and the info line, which both use m_label.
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
        if (isBubble()) {
            measureBubble();
            placeBubble();
            // With no layout to pass it on, the row itself must tell its parent that its hints
            // changed.
            updateGeometry();
        }
        break;
    }
}

} // namespace vantle
