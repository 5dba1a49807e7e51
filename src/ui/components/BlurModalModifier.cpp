/*
 * Ties a boolean flag to a blurred overlay. The close button, an outside click and Escape only
 * switch the flag off; the flag's change signal then leads to the code that takes the card down.
 * Each opening wraps newly built content in a card and hands it to the overlay, which deletes it
 * after use.
 */
#include "BlurModalModifier.h"

#include "BlurredOverlay.h"
#include "BoolBinding.h"
#include "CloseButton.h"
#include "GlowCardModifier.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <QWidget>

namespace vantle {

namespace {

// The content padded by 32 pt with the close button over its top right
// corner. Clicks on its empty parts stay on the card.
class ModalCard : public QWidget {
public:
    ModalCard(QWidget* content, BlurModalModifier* modal) {
        auto* layout = new QGridLayout(this);
        const int p = BlurModalModifier::kContentPadding;
        layout->setContentsMargins(p, p, p, p);
        layout->addWidget(content, 0, 0);
        // Kept out of the layout, so it adds nothing to the card's size and may lie over the
        // padding; resizeEvent places it.
        m_close = new CloseButton(this);
        QObject::connect(m_close, &QAbstractButton::clicked, modal, &BlurModalModifier::dismiss);
    }
    CloseButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const QSize button = m_close->sizeHint();
        const int pad = BlurModalModifier::kCloseButtonPadding;
        m_close->setGeometry(width() - pad - button.width(), pad, button.width(), button.height());
        m_close->raise();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    CloseButton* m_close;
};

} // namespace

BlurModalModifier::BlurModalModifier(QWidget* covered, BoolBinding* isPresented, std::function<QWidget*()> modalContent,
                                     QObject* parent)
    : QObject(parent), m_isPresented(isPresented), m_modalContent(std::move(modalContent)),
      m_overlay(new BlurredOverlay(covered)) {
    // The limit includes the padding, so content gets at most 460 - 2 * 32 = 396.
    m_overlay->setCardWidthRange(0, kMaximumWidth);
    // The glow is painted by the overlay's card layer, so it grows and fades
    // with the card.
    auto glow = std::make_shared<GlowCardModifier>(kGlowSpread);
    m_overlay->setCardMargin(glow->margin());
    // The shared pointer is captured by value, which keeps the glow alive as long as the overlay
    // holds the decoration.
    m_overlay->setCardDecoration([glow](QPainter& painter, const QRectF& card) { glow->paintHalo(painter, card); });
    connect(m_overlay, &BlurredOverlay::outsideClicked, this, &BlurModalModifier::dismiss);
    // Escape closes the modal alone; what lies behind it never hears it.
    connect(m_overlay, &BlurredOverlay::escapePressed, this, &BlurModalModifier::dismiss);
    connect(isPresented, &BoolBinding::valueChanged, this, &BlurModalModifier::presentedChanged);
    // The signal reports only later changes, so a flag that is already on is handled here.
    if (isPresented->value())
        presentedChanged(true);
}

void BlurModalModifier::dismiss() {
    if (m_isPresented)
        m_isPresented->setValue(false);
}

// Null as soon as dismissal starts, even while the old card is still fading out.
QWidget* BlurModalModifier::card() const { return m_overlay->isPresented() ? m_overlay->card() : nullptr; }

CloseButton* BlurModalModifier::closeButton() const {
    auto* card = dynamic_cast<ModalCard*>(this->card());
    return card ? card->closeButton() : nullptr;
}

void BlurModalModifier::presentedChanged(bool presented) {
    if (!presented) {
        m_overlay->dismiss();
        return;
    }
    QWidget* content = m_modalContent ? m_modalContent() : nullptr;
    // Without content the card still opens, empty but with its close button.
    if (!content)
        content = new QWidget();
    auto* card = new ModalCard(content, this);
    // Must come before present(), which copies the card's name to the overlay's dialog.
    card->setAccessibleName(content->accessibleName());
    m_overlay->present(card);
}

} // namespace vantle
