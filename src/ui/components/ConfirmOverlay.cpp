/*
 * Shows the store's pending confirm request as a card over the covered window and carries the
 * answer back. The request lives in the store: its change signal leads to requestChanged, which
 * presents a ConfirmCard or dismisses the one shown. Buttons, Return, Escape and clicks outside
 * lead to confirm or cancel, which clear the request in the store instead of dismissing the card
 * themselves. Both act only when the id on screen matches the store's.
 */
#include "ConfirmOverlay.h"

#include "ConfirmContent.h"
#include "ContinuousShape.h"
#include "Fonts.h"
#include "Theme.h"
#include "store/BoardStore.h"
#include "ui/effects/Blur.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>

namespace vantle {

namespace {

constexpr qreal kCardCornerRadius = 14;
// The translucent material the card is made of, over the blurred window.
constexpr qreal kMaterialOpacity = 0.72;
// The margin must hold the blurred shadow. Below the card the offset takes 6 of the 30, which
// leaves 24 for a blur of radius 16.
constexpr int kShadowMargin = 30;
constexpr int kShadowOffsetY = 6;
constexpr qreal kShadowRadius = 16;
constexpr qreal kShadowOpacity = 0.08;

// The card of one request.
class ConfirmCard : public ConfirmContent {
public:
    ConfirmCard(const ConfirmRequest& request, ConfirmOverlay* overlay) : ConfirmContent(request) {
        QObject::connect(cancelButton(), &QAbstractButton::clicked, overlay, &ConfirmOverlay::cancel);
        QObject::connect(confirmButton(), &QAbstractButton::clicked, overlay, &ConfirmOverlay::confirm);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF all(rect());
        painter.fillPath(ContinuousShape::roundedRect(all, kCardCornerRadius),
                         Theme::surface().withOpacity(kMaterialOpacity).resolved());
        // The secondary text role: the raised surface's edge was lost on the
        // blurred page, above all in the dark appearance.
        QPen edge(Theme::textSecondary().resolved(), 0.5);
        // The inset is half the pen's width, so the outer side of the stroke meets the card's edge
        // and is not clipped by the widget.
        painter.strokePath(ContinuousShape::insetRoundedRect(all, kCardCornerRadius, 0.25), edge);
    }
    // Takes presses on the card's bare surface; QWidget would ignore them and let them pass on to
    // the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

// ---- ConfirmButton ----

ConfirmButton::ConfirmButton(const QString& label, bool isDestructive, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_destructive(isDestructive) {
    setText(label);
}

QColor ConfirmButton::fillColor() const {
    return (m_destructive ? Theme::dangerFill() : Theme::accentLime()).resolved();
}

QColor ConfirmButton::textColor() const {
    return m_destructive ? QColor(Qt::white) : Theme::onAccent().resolved();
}

// The font must be the one paintContent sets, or the label would be measured for another width.
// Fractions are rounded up so the text is not cut.
QSize ConfirmButton::contentSizeHint() const {
    const QFontMetricsF metrics(Fonts::system(kFontSize, QFont::DemiBold));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kHorizontalPadding,
                 std::max(kMinimumHeight, int(std::ceil(metrics.height())) + 2 * kVerticalPadding));
}

void ConfirmButton::paintContent(QPainter& painter, const QRectF& rect) {
    painter.fillPath(ContinuousShape::roundedRect(rect, kCornerRadius), fillColor());
    painter.setFont(Fonts::system(kFontSize, QFont::DemiBold));
    painter.setPen(textColor());
    painter.drawText(rect, Qt::AlignCenter, text());
}

// ---- ConfirmOverlay ----

ConfirmOverlay::ConfirmOverlay(QWidget* covered, BoardStore& store)
    : BlurredOverlay(covered), m_store(store) {
    setCardWidthRange(kMinimumCardWidth, kMaximumCardWidth);
    setCardMargin(kShadowMargin);
    // The card's soft shadow, made once per card size.
    auto cache = std::make_shared<std::pair<QSize, QImage>>();
    // The cache sits behind a shared pointer, so copies of the callback use one image and the
    // lambda can fill it without being mutable. Its size starts out invalid, so the first card
    // always misses.
    setCardDecoration([cache](QPainter& painter, const QRectF& card) {
        const QSize size = card.size().toSize();
        if (cache->first != size) {
            // A 300 by 150 card gets a 360 by 210 image with the shape at (30, 36). Drawn 30 up
            // and left of the card, it puts the shadow 6 below it.
            QImage shadow(size + QSize(2 * kShadowMargin, 2 * kShadowMargin),
                          QImage::Format_ARGB32_Premultiplied);
            shadow.fill(Qt::transparent);
            QPainter shadowPainter(&shadow);
            shadowPainter.setRenderHint(QPainter::Antialiasing);
            shadowPainter.fillPath(
                ContinuousShape::roundedRect(
                    QRectF(kShadowMargin, kShadowMargin + kShadowOffsetY, size.width(), size.height()),
                    kCardCornerRadius),
                QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)));
            // Painting has to be finished before the blur reads the image.
            shadowPainter.end();
            *cache = {size, Blur::gaussian(shadow, kShadowRadius)};
        }
        painter.drawImage(card.topLeft() - QPointF(kShadowMargin, kShadowMargin), cache->second);
    });
    connect(&store, &BoardStore::confirmRequestChanged, this, &ConfirmOverlay::requestChanged);
    connect(this, &BlurredOverlay::outsideClicked, this, &ConfirmOverlay::cancel);
    connect(this, &BlurredOverlay::escapePressed, this, &ConfirmOverlay::cancel);
    connect(this, &BlurredOverlay::returnPressed, this, &ConfirmOverlay::confirm);
    // A request set before the overlay existed sent it no signal, so the current one is picked up
    // here.
    requestChanged();
}

// The cast holds because requestChanged presents nothing but a ConfirmCard; presenting another
// widget would break this and the getters below. With nothing presented the result is empty, which
// equals no request's id.
std::optional<QUuid> ConfirmOverlay::shownRequestId() const {
    auto* shown = isPresented() ? static_cast<ConfirmCard*>(card()) : nullptr;
    return shown ? std::optional<QUuid>(shown->id()) : std::nullopt;
}

QAbstractButton* ConfirmOverlay::confirmButton() const {
    auto* shown = isPresented() ? static_cast<ConfirmCard*>(card()) : nullptr;
    return shown ? shown->confirmButton() : nullptr;
}

QAbstractButton* ConfirmOverlay::cancelButton() const {
    auto* shown = isPresented() ? static_cast<ConfirmCard*>(card()) : nullptr;
    return shown ? shown->cancelButton() : nullptr;
}

QLabel* ConfirmOverlay::titleLabel() const {
    auto* shown = isPresented() ? static_cast<ConfirmCard*>(card()) : nullptr;
    return shown ? shown->title() : nullptr;
}

QLabel* ConfirmOverlay::messageLabel() const {
    auto* shown = isPresented() ? static_cast<ConfirmCard*>(card()) : nullptr;
    return shown ? shown->message() : nullptr;
}

void ConfirmOverlay::requestChanged() {
    const std::optional<ConfirmRequest>& request = m_store.confirmRequest();
    if (!request) {
        dismiss();
        return;
    }
    // A signal for the request already on screen keeps its card, so changed texts appear only
    // under a new id.
    if (shownRequestId() == request->id)
        return;
    present(new ConfirmCard(*request, this));
}

void ConfirmOverlay::confirm() {
    // Only the request on screen, and only while it is still the store's: a
    // second Return or click during the fade-out finds nothing to run.
    const std::optional<ConfirmRequest>& request = m_store.confirmRequest();
    if (!request || shownRequestId() != request->id)
        return;
    // Copied first, because `request` may refer to the store's own value, which the next line
    // clears.
    const std::function<void()> action = request->action;
    // Cleared before the action runs, so an action that asks a further question does not have its
    // new request wiped afterwards.
    m_store.setConfirmRequest(std::nullopt);
    // A request may come without an action; calling an empty std::function would throw.
    if (action)
        action();
}

// Drops the request without running its action, under the same id check as confirm.
void ConfirmOverlay::cancel() {
    const std::optional<ConfirmRequest>& request = m_store.confirmRequest();
    if (!request || shownRequestId() != request->id)
        return;
    m_store.setConfirmRequest(std::nullopt);
}

} // namespace vantle
