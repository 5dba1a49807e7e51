#include "DecisionsView.h"

#include "DecisionsList.h"

#include "store/BoardStore.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyedRows.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantle {

namespace {

QLabel* textLabel(int size, QFont::Weight weight, const ThemeColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::system(size, weight));
    colorLabel(label, color);
    return label;
}

// The summary cut after its second line.
QString twoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (width <= 0)
        return text;
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    if (bounds.height() <= 2 * metrics.lineSpacing())
        return text;
    QString cut = text;
    while (!cut.isEmpty() &&
           metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, cut + QStringLiteral("…"))
                   .height() > 2 * metrics.lineSpacing())
        cut.chop(std::max<qsizetype>(1, cut.size() / 20));
    return cut.trimmed() + QStringLiteral("…");
}

} // namespace

DecisionRowView::DecisionRowView(const Card& card, QWidget* parent) : QWidget(parent), m_card(card) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* seal = new QLabel(this);
    ThemeBinding::symbol(seal, QStringLiteral("checkmark.seal.fill"), 14, QFont::Normal, Theme::accentLime());
    seal->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(seal, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = textLabel(14, QFont::DemiBold, Theme::textPrimary(), this);
    m_summary = textLabel(13, QFont::Normal, Theme::textSecondary(), this);
    m_meeting = textLabel(11, QFont::Normal, Theme::textTertiary(), this);
    m_summary->installEventFilter(this);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    texts->addWidget(m_meeting);
    layout->addLayout(texts, 1);
    setCard(card);
}

void DecisionRowView::setCard(const Card& card) {
    m_card = card;
    m_title->setText(card.title);
    m_meeting->setText(card.sourceMeetingTitle.value_or(QString()));
    m_meeting->setVisible(card.sourceMeetingTitle.has_value());
    setAccessibleName(card.title);
    refreshSummary();
}

void DecisionRowView::refreshSummary() {
    const std::optional<QString> summary = DecisionsList::summary(m_card);
    m_summary->setVisible(summary.has_value());
    const QString text = summary ? twoLines(*summary, m_summary->font(), m_summary->width()) : QString();
    if (text != m_summary->text())
        m_summary->setText(text);
}

bool DecisionRowView::eventFilter(QObject* watched, QEvent* event) {
    // The cut depends on the label's own width.
    if (watched == m_summary && event->type() == QEvent::Resize)
        refreshSummary();
    return QWidget::eventFilter(watched, event);
}

void DecisionRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = ContinuousShape::roundedRect(box, 10);
    painter.fillPath(shape, Theme::surfaceRaised().withOpacity(0.7).resolved());
    painter.strokePath(shape, QPen(Theme::wash().resolved(), 0.5));
}

void DecisionRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(m_card);
}

DecisionsView::DecisionsView(BoardStore& store, std::function<void(const Card&)> onCardTap, QWidget* parent)
    : QWidget(parent), m_store(store), m_onCardTap(std::move(onCardTap)) {
    setAccessibleName(QStringLiteral("Decisions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(12);
    empty->addStretch();
    auto* symbol = new QLabel(m_empty);
    ThemeBinding::symbol(symbol, QStringLiteral("checklist"), 30, QFont::Medium, Theme::textSecondary());
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = textLabel(24, QFont::Bold, Theme::textPrimary(), m_empty);
    title->setText(QStringLiteral("Decisions"));
    title->setAlignment(Qt::AlignCenter);
    auto* message = textLabel(14, QFont::Normal, Theme::textSecondary(), m_empty);
    message->setText(QStringLiteral("Decisions captured from Granola meetings will appear here."));
    message->setAlignment(Qt::AlignCenter);
    message->setMaximumWidth(380);
    // A wrapping label placed by alignment gets its narrow hint; between
    // two weak stretches it takes all of its 380 before they grow.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(message, 1000);
    messageRow->addStretch(1);
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    empty->addWidget(title, 0, Qt::AlignHCenter);
    empty->addLayout(messageRow);
    empty->addStretch();
    layout->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(24, 24, 24, 24);
    m_list->setSpacing(8);
    m_list->addStretch();
    m_scroll->setWidget(content);
    // setWidget() turns the content's fill on; the page's own shows through.
    content->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    connect(&m_store, &BoardStore::cardsByColumnChanged, this, &DecisionsView::refresh);
    connect(&m_store, &BoardStore::columnsChanged, this, &DecisionsView::refresh);
    refresh();
}

QList<DecisionRowView*> DecisionsView::rows() const {
    QList<DecisionRowView*> rows;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* row = qobject_cast<DecisionRowView*>(m_list->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

void DecisionsView::refresh() {
    const QList<Card> decisions = DecisionsList::decisions(m_store.allCards());
    m_empty->setVisible(decisions.isEmpty());
    m_scroll->setVisible(!decisions.isEmpty());
    syncKeyedRows(
        m_list, m_rows, decisions, [](const Card& card) { return card.id; },
        [this](const Card& card) {
            auto* row = new DecisionRowView(card, m_scroll->widget());
            connect(row, &DecisionRowView::tapped, this, [this](const Card& tapped) {
                if (m_onCardTap)
                    m_onCardTap(tapped);
            });
            return row;
        },
        [](DecisionRowView* row, const Card& card) { row->setCard(card); });
}

void DecisionsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
