/*
 * Mirrors the store's confirmation request in a card over a dimmed background. The store holds the
 * only state: confirm and cancel just clear the request there, and showing or hiding is left to
 * refresh, which runs on confirmRequestChanged. The action runs from confirm alone, after the
 * request is cleared.
 */
#include "ConfirmFallbackOverlay.h"

#include "OverlayHost.h"
#include "store/BoardStore.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantle {

ConfirmFallbackOverlay::ConfirmFallbackOverlay(BoardStore& store, QWidget* parent)
    : QWidget(parent), m_store(&store), m_card(new QWidget(this)), m_title(new QLabel(m_card)),
      m_message(new QLabel(m_card)), m_confirm(new QPushButton(m_card)) {
    setFocusPolicy(Qt::StrongFocus);
    m_card->setAutoFillBackground(true);
    m_title->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(15, QFont::DemiBold));
    m_message->setWordWrap(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_card);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ConfirmFallbackOverlay::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmFallbackOverlay::confirm);
    connect(&store, &BoardStore::confirmRequestChanged, this, &ConfirmFallbackOverlay::refresh);
    OverlayHost::cover(this);
    // Picks up a request the store already held before the connection was made; with none, the
    // overlay starts hidden.
    refresh();
}

void ConfirmFallbackOverlay::refresh() {
    const auto& request = m_store->confirmRequest();
    setVisible(request.has_value());
    if (!request)
        return;
    m_title->setText(request->title);
    m_message->setText(request->message.value_or(QString()));
    // Without a message the label is hidden, so the layout leaves no room for it.
    m_message->setVisible(request->message.has_value());
    m_confirm->setText(request->confirmLabel);
    // The width is fixed before adjustSize so the height fits the wrapped message. In an overlay
    // 800 wide the card then sits at x = (800 - 360) / 2 = 220.
    m_card->setFixedWidth(360);
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    raise();
    setFocus();
}

void ConfirmFallbackOverlay::confirm() {
    // This must be a copy, as the next line empties the store's request. Clearing before the
    // action runs lets the action post a request of its own without having it wiped afterwards.
    auto request = m_store->confirmRequest();
    m_store->setConfirmRequest(std::nullopt);
    if (request && request->action)
        request->action();
}

void ConfirmFallbackOverlay::cancel() { m_store->setConfirmRequest(std::nullopt); }

void ConfirmFallbackOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    // Centres the card again at paint time, because refresh places it only when the request
    // changes, not when the overlay is resized.
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void ConfirmFallbackOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        cancel();
    else
        QWidget::keyPressEvent(event);
}

} // namespace vantle
