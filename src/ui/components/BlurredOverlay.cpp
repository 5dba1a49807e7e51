#include "BlurredOverlay.h"

#include "AccessibilityHidden.h"
#include "AccessibleRole.h"
#include "Appearance.h"
#include "ui/effects/Blur.h"
#include "ui/effects/PressFeedbackEffect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace vantle {

// Holds the card and paints its decoration; the grow-and-fade effect sits
// on it, so card and decoration move as one picture.
class BlurredOverlay::Holder : public QWidget {
public:
    explicit Holder(QWidget* parent) : QWidget(parent) {}

    BlurredOverlay::Decoration decoration;
    QPointer<QWidget> card;
    // The card asks for another size (its content grew or shrank).
    std::function<void()> cardResized;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && cardResized)
            cardResized();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        if (!decoration || !card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        decoration(painter, QRectF(card->geometry()));
    }
};

BlurredOverlay::BlurredOverlay(QWidget* covered, Animation animation)
    : QWidget(covered), m_covered(covered), m_animation(std::move(animation)) {
    setFocusPolicy(Qt::StrongFocus);
    // A modal: read as a dialog named after its card.
    AccessibleRole::set(this, QAccessible::Dialog);
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    m_holder = new Holder(this);
    m_holder->cardResized = [this] { layoutCard(); };
    m_holderEffect = new PressFeedbackEffect(m_holder);
    m_holder->setGraphicsEffect(m_holderEffect);
    connect(&m_backdropAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_backdrop = value.toReal();
        update();
    });
    connect(&m_cardAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_cardProgress = value.toReal();
        m_holderEffect->setScale(kStartScale + (1 - kStartScale) * m_cardProgress);
        m_holderEffect->setOpacity(std::clamp(m_cardProgress, 0.0, 1.0));
    });
    // The blurred picture is of the content in one appearance; when the
    // appearance changes, take it again once the content has recoloured.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
        if (!isVisible())
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible())
                    return;
                takeSnapshot();
                update();
            },
            Qt::QueuedConnection);
    });
    connect(&m_backdropAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_presented)
            return;
        hide();
        retire(m_card);
        m_card = nullptr;
        m_blurred = QImage();
    });
    hide();
}

void BlurredOverlay::setCardWidthRange(int minimum, int maximum) {
    m_minimumWidth = minimum;
    m_maximumWidth = maximum;
    layoutCard();
}

void BlurredOverlay::setCardMargin(int margin) {
    m_margin = margin;
    layoutCard();
}

void BlurredOverlay::setCardDecoration(Decoration decoration) {
    m_holder->decoration = std::move(decoration);
    m_holder->update();
}

void BlurredOverlay::present(QWidget* card) {
    const bool replacing = m_presented && m_card;
    retire(m_card);
    m_card = card;
    setAccessibleName(card->accessibleName());
    m_holder->card = card;
    card->setParent(m_holder);
    card->show();
    if (!replacing && !m_presented) {
        // Always a fresh picture: the content may have changed since the last
        // card, even one still fading out.
        takeSnapshot();
        setGeometry(m_covered->rect());
        show();
        raise();
    }
    m_presented = true;
    layoutCard();
    setInert(true);
    if (card->focusPolicy() != Qt::NoFocus)
        card->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    if (!replacing)
        animate(m_backdropAnimation, m_backdrop, 1.0);
    animate(m_cardAnimation, replacing ? 0.0 : m_cardProgress, 1.0);
}

void BlurredOverlay::retire(QWidget* card) {
    if (!card)
        return;
    // Out of sight at once: until its deletion runs, a card left showing
    // would be drawn under the next one, its see-through parts twice.
    card->hide();
    card->deleteLater();
}

void BlurredOverlay::dismiss() {
    if (!m_presented)
        return;
    m_presented = false;
    setInert(false);
    animate(m_cardAnimation, m_cardProgress, 0.0);
    animate(m_backdropAnimation, m_backdrop, 0.0);
}

void BlurredOverlay::animate(QVariantAnimation& animation, qreal from, qreal to) {
    animation.stop();
    m_animation.motionAdapted().applyTo(animation);
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

QRect BlurredOverlay::cardGeometry() const {
    if (!m_card)
        return {};
    return QRect(m_holder->mapTo(this, m_card->pos()), m_card->size());
}

void BlurredOverlay::layoutCard() {
    if (!m_card)
        return;
    // What the card draws around itself may overflow the overlay; only the
    // card itself has to fit.
    const int available = width();
    // Content that stretches takes all the width it is offered.
    const bool stretches = (m_card->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) ||
                           (m_card->layout() && (m_card->layout()->expandingDirections() & Qt::Horizontal));
    const int natural = stretches ? m_maximumWidth : m_card->sizeHint().width();
    const int cardWidth =
        std::min({std::max(natural, m_minimumWidth), m_maximumWidth, std::max(available, 1)});
    // A card's own minimum and maximum (a fixed height) bound what its
    // layout asks for.
    const int hinted =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    const int cardHeight = std::clamp(hinted, m_card->minimumHeight(),
                                      std::max(m_card->minimumHeight(), m_card->maximumHeight()));
    QRect holder(0, 0, cardWidth + 2 * m_margin, cardHeight + 2 * m_margin);
    holder.moveCenter(rect().center());
    m_holder->setGeometry(holder);
    m_card->setGeometry(m_margin, m_margin, cardWidth, cardHeight);
}

void BlurredOverlay::takeSnapshot() {
    if (!m_covered)
        return;
    // The content alone, as it shows: what the ancestors paint behind the
    // covered widget (a see-through page shows its window's colour, not the
    // palette's), then the covered widget and its children, this overlay
    // left out (it may be showing a card or fading out).
    const qreal ratio = m_covered->devicePixelRatioF();
    QImage content(m_covered->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(ratio);
    content.fill(Qt::transparent);
    {
        QPainter painter(&content);
        QList<QWidget*> behind;
        for (QWidget* w = m_covered; !w->isWindow() && w->parentWidget();) {
            w = w->parentWidget();
            behind.prepend(w);
        }
        for (QWidget* ancestor : std::as_const(behind)) {
            const QRect area(m_covered->mapTo(ancestor, QPoint(0, 0)), m_covered->size());
            const bool fills = ancestor->isWindow() || ancestor->autoFillBackground();
            ancestor->render(&painter, QPoint(), QRegion(area),
                             fills ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
        const bool fills = behind.isEmpty() || m_covered->autoFillBackground();
        m_covered->render(&painter, QPoint(), QRegion(),
                          fills ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        for (QObject* child : m_covered->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || widget->isWindow() || !widget->isVisible())
                continue;
            // A child fills its background only when it says so, as on
            // screen: a full-size see-through layer (the toasts) would
            // otherwise paint the window colour over everything.
            QWidget::RenderFlags flags = QWidget::DrawChildren;
            if (widget->autoFillBackground())
                flags |= QWidget::DrawWindowBackground;
            widget->render(&painter, widget->pos(), QRegion(), flags);
        }
    }
    // Blurred with its edges carried outwards, so the picture stays opaque
    // up to its border instead of fading over the sharp content below.
    const int pad = Blur::extent(kBlurRadius * ratio);
    QImage padded(content.width() + 2 * pad, content.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QImage plain = content;
        plain.setDevicePixelRatio(1);
        const int w = plain.width(), h = plain.height();
        {
            QPainter painter(&padded);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRect(pad, pad, w, h), plain);
            painter.drawImage(QRect(pad, 0, w, pad), plain, QRect(0, 0, w, 1));
            painter.drawImage(QRect(pad, pad + h, w, pad), plain, QRect(0, h - 1, w, 1));
        }
        const QImage rows = padded.copy();
        QPainter painter(&padded);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, pad, h + 2 * pad), rows, QRect(pad, 0, 1, h + 2 * pad));
        painter.drawImage(QRect(pad + w, 0, pad, h + 2 * pad), rows, QRect(pad + w - 1, 0, 1, h + 2 * pad));
    }
    QImage blurred = Blur::gaussianFast(padded, kBlurRadius * ratio).copy(pad, pad, content.width(), content.height());
    blurred.setDevicePixelRatio(ratio);
    m_blurred = blurred;
}

void BlurredOverlay::paintEvent(QPaintEvent*) {
    if (m_blurred.isNull() || m_backdrop <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(std::clamp(m_backdrop, 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_blurred);
}

void BlurredOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_presented && !cardGeometry().contains(event->position().toPoint()))
        emit outsideClicked();
}

void BlurredOverlay::keyPressEvent(QKeyEvent* event) {
    if (!m_presented) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        emit escapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit returnPressed();
        return;
    default:
        // Nothing behind the card hears it.
        event->accept();
    }
}

void BlurredOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

bool BlurredOverlay::isInCovered(QObject* object) const {
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        if (auto* shortcut = qobject_cast<QShortcut*>(object))
            widget = qobject_cast<QWidget*>(shortcut->parent());
    }
    if (!widget || !m_covered)
        return false;
    if (widget == this || isAncestorOf(widget))
        return false;
    return widget == m_covered || m_covered->isAncestorOf(widget);
}

bool BlurredOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_covered && event->type() == QEvent::Resize) {
        setGeometry(m_covered->rect());
        return false;
    }
    if (!m_inert)
        return false;
    if (keepsKey(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return isInCovered(watched);
    default:
        return false;
    }
}

QList<QWidget*> BlurredOverlay::focusChain() const {
    QList<QWidget*> chain;
    const auto* self = static_cast<const QWidget*>(this);
    for (QWidget* widget = self->nextInFocusChain(); widget && widget != self;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && !chain.contains(widget))
            chain.append(widget);
    }
    return chain;
}

bool BlurredOverlay::keepsKey(QObject* watched, QEvent* event) {
    if (!m_presented || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn && isInCovered(widget)) {
        // A way behind the modal (a window shortcut, a click that slipped
        // through): the focus comes back in front.
        const QList<QWidget*> chain = focusChain();
        QWidget* target = chain.isEmpty() ? static_cast<QWidget*>(this) : chain.first();
        QMetaObject::invokeMethod(target, [target] { target->setFocus(Qt::TabFocusReason); },
                                  Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    if (widget != QApplication::focusWidget() || (widget != this && !isAncestorOf(widget)))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const bool own = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (modifiers != Qt::NoModifier || (!tab && !own))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // A key press for the focused control and then the modal, not for
        // a shortcut of the window behind.
        key->accept();
        return true;
    }
    if (!tab)
        return false;
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    const qsizetype at = chain.indexOf(widget);
    const qsizetype count = chain.size();
    const qsizetype next = at < 0 ? (back ? count - 1 : 0) : (at + (back ? count - 1 : 1)) % count;
    chain[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void BlurredOverlay::setInert(bool inert) {
    if (inert == m_inert || !m_covered)
        return;
    m_inert = inert;
    if (inert) {
        qApp->installEventFilter(this);
        QWidget* focus = QApplication::focusWidget();
        m_focusBefore = focus && isInCovered(focus) ? focus : nullptr;
        for (QObject* child : m_covered->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || AccessibilityHidden::isHidden(widget))
                continue;
            AccessibilityHidden::apply(widget, true);
            m_hiddenFromReaders.append(widget);
        }
        return;
    }
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : std::as_const(m_hiddenFromReaders))
        if (widget)
            AccessibilityHidden::apply(widget, false);
    m_hiddenFromReaders.clear();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

} // namespace vantle
