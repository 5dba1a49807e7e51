#include "ConfirmOverlay.h"

#include "ContinuousShape.h"
#include "Fonts.h"
#include "LabelColor.h"
#include "StyledButton.h"
#include "Theme.h"
#include "store/BoardStore.h"
#include "ui/effects/Blur.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace vantle {

namespace {

constexpr int kCardPadding = 24;
constexpr int kSpacing = 12;
constexpr qreal kCardCornerRadius = 14;
// The translucent material the card is made of, over the blurred window.
constexpr qreal kMaterialOpacity = 0.72;
constexpr int kShadowMargin = 30;
constexpr int kShadowOffsetY = 6;
constexpr qreal kShadowRadius = 16;
constexpr qreal kShadowOpacity = 0.08;

QLabel* makeLabel(const QString& text, const QFont& font, const ThemeColor& color) {
    auto* label = new QLabel(text);
    // Titles and messages name cards, columns and tags: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    colorLabel(label, color);
    return label;
}

// The card of one request.
class ConfirmCard : public QWidget {
public:
    ConfirmCard(const ConfirmRequest& request, ConfirmOverlay* overlay) : m_id(request.id) {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        layout->setSpacing(kSpacing);
        m_title = makeLabel(request.title, Fonts::system(14, QFont::DemiBold), Theme::textPrimary());
        layout->addWidget(m_title);
        if (request.message) {
            m_message = makeLabel(*request.message, Fonts::system(13), Theme::textSecondary());
            layout->addWidget(m_message);
        }
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        buttons->setContentsMargins(0, 4, 0, 0);
        m_cancel = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Cancel"));
        m_confirm = new ConfirmButton(request.confirmLabel, request.isDestructive);
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        layout->addLayout(buttons);
        layout->setAlignment(buttons, Qt::AlignHCenter);
        QObject::connect(m_cancel, &QAbstractButton::clicked, overlay, &ConfirmOverlay::cancel);
        QObject::connect(m_confirm, &QAbstractButton::clicked, overlay, &ConfirmOverlay::confirm);
    }

    const QUuid& id() const { return m_id; }
    QLabel* title() const { return m_title; }
    QLabel* message() const { return m_message; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* confirmButton() const { return m_confirm; }

    // The width the texts want on one line; the overlay keeps it within
    // 260 to 340 and wraps the rest.
    QSize sizeHint() const override {
        qreal width = m_cancel->sizeHint().width() + 8 + m_confirm->sizeHint().width();
        width = std::max(width, QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text()));
        if (m_message)
            width = std::max(width, QFontMetricsF(m_message->font()).horizontalAdvance(m_message->text()));
        const int w = int(std::ceil(width)) + 2 * kCardPadding;
        return QSize(w, heightForWidth(w));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF all(rect());
        painter.fillPath(ContinuousShape::roundedRect(all, kCardCornerRadius),
                         Theme::surface().withOpacity(kMaterialOpacity).resolved());
        QPen edge(Theme::surfaceRaised().withOpacity(0.7).resolved(), 0.5);
        painter.strokePath(ContinuousShape::insetRoundedRect(all, kCardCornerRadius, 0.25), edge);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QUuid m_id;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    StyledButton* m_cancel = nullptr;
    ConfirmButton* m_confirm = nullptr;
};

} // namespace

// ---- ConfirmButton ----

ConfirmButton::ConfirmButton(const QString& label, bool isDestructive, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_destructive(isDestructive) {
    setText(label);
}

QColor ConfirmButton::fillColor() const {
    return (m_destructive ? Theme::danger() : Theme::accentLime()).resolved();
}

QColor ConfirmButton::textColor() const { return m_destructive ? QColor(Qt::white) : Theme::onAccent().resolved(); }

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

ConfirmOverlay::ConfirmOverlay(QWidget* covered, BoardStore& store) : BlurredOverlay(covered), m_store(store) {
    setCardWidthRange(kMinimumCardWidth, kMaximumCardWidth);
    setCardMargin(kShadowMargin);
    // The card's soft shadow, made once per card size.
    auto cache = std::make_shared<std::pair<QSize, QImage>>();
    setCardDecoration([cache](QPainter& painter, const QRectF& card) {
        const QSize size = card.size().toSize();
        if (cache->first != size) {
            QImage shadow(size + QSize(2 * kShadowMargin, 2 * kShadowMargin), QImage::Format_ARGB32_Premultiplied);
            shadow.fill(Qt::transparent);
            QPainter shadowPainter(&shadow);
            shadowPainter.setRenderHint(QPainter::Antialiasing);
            shadowPainter.fillPath(
                ContinuousShape::roundedRect(QRectF(kShadowMargin, kShadowMargin + kShadowOffsetY, size.width(), size.height()),
                                             kCardCornerRadius),
                QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)));
            shadowPainter.end();
            *cache = {size, Blur::gaussian(shadow, kShadowRadius)};
        }
        painter.drawImage(card.topLeft() - QPointF(kShadowMargin, kShadowMargin), cache->second);
    });
    connect(&store, &BoardStore::confirmRequestChanged, this, &ConfirmOverlay::requestChanged);
    connect(this, &BlurredOverlay::outsideClicked, this, &ConfirmOverlay::cancel);
    connect(this, &BlurredOverlay::escapePressed, this, &ConfirmOverlay::cancel);
    connect(this, &BlurredOverlay::returnPressed, this, &ConfirmOverlay::confirm);
    requestChanged();
}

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
    const std::function<void()> action = request->action;
    m_store.setConfirmRequest(std::nullopt);
    if (action)
        action();
}

void ConfirmOverlay::cancel() {
    const std::optional<ConfirmRequest>& request = m_store.confirmRequest();
    if (!request || shownRequestId() != request->id)
        return;
    m_store.setConfirmRequest(std::nullopt);
}

} // namespace vantle
