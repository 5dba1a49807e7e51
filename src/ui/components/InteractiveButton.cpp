/*
 * Draws a button's chrome from its style and drives its hover, press and focus feedback. Two
 * animations move the hover and press progress between 0 and 1, and painting derives the hover
 * layer, scale and opacity from them. Without a content widget the paint code applies scale and
 * opacity itself; with one, a graphics effect does, so that the child is covered too. Sizes run
 * one way: the natural size gives the chrome, the chrome gives the content area, and that places
 * the label. The event handler keeps the keyboard focus flag, which decides whether a ring is
 * shown, inside the button or as a halo around it.
 */
#include "InteractiveButton.h"

#include "ContinuousShape.h"
#include "FadedLayer.h"
#include "FocusVisit.h"
#include "FocusRingHalo.h"
#include "KeyboardUse.h"
#include "PointerOnHover.h"
#include "Theme.h"
#include "ui/effects/PressFeedbackEffect.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vantle {

InteractiveButton::InteractiveButton(const ButtonStyle& style, QWidget* parent)
    : QAbstractButton(parent), m_style(style) {
    setFocusPolicy(Qt::TabFocus);
    // Starts the application-wide key watcher now, because focusCameByKeys() later asks it about
    // keys pressed before the focus arrived.
    KeyboardUse::shared();
    PointerOnHover::apply(this);
    // Press feedback hangs on the base class's signals, so a press that opens a menu, which never
    // reaches the base, does not animate.
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
    connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressProgress = value.toReal();
        refreshFeedback();
    });
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverProgress = value.toReal();
        update();
    });
}

void InteractiveButton::setButtonStyle(const ButtonStyle& style) {
    // The progress values are left alone. An animation already running keeps its old timing, and
    // the new style's timing applies from the next start.
    m_style = style;
    updateGeometry();
    layoutContent();
    refreshFeedback();
}

void InteractiveButton::setHitTargetMinimum(int minSize) {
    m_hitTargetMinimum = minSize;
    updateGeometry();
    layoutContent();
    update();
}

void InteractiveButton::setMenu(QMenu* menu) {
    // Held through a QPointer: once the menu is deleted elsewhere this reads as null and the
    // button clicks as usual again.
    m_menu = menu;
}

void InteractiveButton::setText(const QString& text) {
    m_label = text;
    // "Data & Sync" is handed to the base as "Data && Sync". The doubled copy is kept so that
    // adoptBaseText() can tell the base's text from one set behind this class's back.
    m_doubledLabel = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAbstractButton::setText(m_doubledLabel);
}

bool InteractiveButton::adoptBaseText() const {
    // QAbstractButton::setText is not virtual: a text set through a pointer
    // to the base comes in undoubled, with an Alt mnemonic. It is taken as
    // the label and stored doubled like any other.
    if (QAbstractButton::text() == m_doubledLabel)
        return false;
    // The const_cast lets the const text() adopt too. A base text of "&Save" becomes the label
    // "&Save", ampersand shown, and is stored as "&&Save".
    const_cast<InteractiveButton*>(this)->setText(QAbstractButton::text());
    return true;
}

QString InteractiveButton::text() const {
    adoptBaseText();
    return m_label;
}

bool InteractiveButton::event(QEvent* event) {
    // The mnemonic of a text set through the base, before it was doubled.
    if (adoptBaseText() && event->type() == QEvent::Shortcut)
        return true;
    // The base goes first. On a Tab it has already moved the focus by the time hasFocus() is asked
    // below, so only a key that left the focus here turns the ring on.
    const bool handled = QAbstractButton::event(event);
    // Over whatever the button (or a subclass) painted, while the focus
    // came by the keyboard (Tab, Shift+Tab, a modal moving it there), not
    // with a window being activated.
    if (event->type() == QEvent::Paint && hasFocus() && m_keyboardFocus && !ringGoesOutside()) {
        QPainter painter(this);
        Theme::paintFocusRing(painter, focusRingOutline(), focusRingRadius());
    }
    // Back from a menu, the menu bar or another window, the focus shows as it
    // did before.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!isFocusVisit(reason))
            m_keyboardFocus = focusCameByKeys(reason);
        update();
    }
    if (event->type() == QEvent::FocusOut) {
        if (!isFocusVisit(static_cast<QFocusEvent*>(event)->reason()))
            m_keyboardFocus = false;
        update();
    }
    // A window shown again starts without the ring, as one shown first.
    if (event->type() == QEvent::Hide)
        m_keyboardFocus = false;
    // A key that leaves the focus here shows it: Tab on the screen's only
    // button, whose focus came with the window, moves it nowhere.
    if (event->type() == QEvent::KeyPress && hasFocus() && !m_keyboardFocus) {
        m_keyboardFocus = true;
        update();
    }
    // The halo is separate from this button's painting, so update() does not reach it. It is
    // checked again after the events that can change the focus, the flag, the visibility or the
    // room around the label.
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
        refreshHalo();
        break;
    default:
        break;
    }
    return handled;
}

void InteractiveButton::showKeyboardFocus() {
    if (!hasFocus() || m_keyboardFocus)
        return;
    m_keyboardFocus = true;
    update();
    refreshHalo();
}

bool InteractiveButton::ringGoesOutside() const {
    // Where the label is drawn: a content widget's own children, or the
    // label's size in the middle of the content area.
    QRectF label;
    if (m_content) {
        // childrenRect() is in the content widget's coordinates, hence the shift into the
        // button's. A content widget without children counts with its whole geometry.
        const QRect children = m_content->childrenRect();
        label = children.isEmpty() ? QRectF(m_content->geometry())
                                   : QRectF(children.translated(m_content->geometry().topLeft()));
    } else {
        label = QRectF(QPointF(0, 0), QSizeF(contentSizeHint()).boundedTo(contentRect().size()));
        label.moveCenter(contentRect().center());
    }
    // The narrowest gap between label and button edge decides. A 50 by 14 label centred in a 60 by
    // 20 button leaves 5 at the sides and 3 above and below, so the room is 3.
    const qreal room =
        std::min({label.left(), label.top(), width() - label.right(), height() - label.bottom()});
    return room < FocusRingHalo::outset();
}

void InteractiveButton::refreshHalo() {
    const bool shown = hasFocus() && m_keyboardFocus && isVisible() && ringGoesOutside();
    // Made on first need and then only shown or hidden. The ring width that focusRingRadius()
    // added is taken off again before the halo's outset is added, so by default the radius is the
    // corner radius plus the outset.
    if (shown && !m_halo)
        m_halo =
            new FocusRingHalo(this, focusRingRadius() - Theme::kFocusRingWidth + FocusRingHalo::outset());
    if (m_halo)
        m_halo->setShown(shown);
}

QRectF InteractiveButton::focusRingOutline() const {
    return QRectF(rect());
}

qreal InteractiveButton::focusRingRadius() const {
    return ButtonStyle::kCornerRadius + Theme::kFocusRingWidth;
}

qreal InteractiveButton::currentScale() const {
    return m_style.scale(m_pressProgress);
}

qreal InteractiveButton::currentOpacity() const {
    return m_style.opacity(isEnabled(), m_pressProgress);
}

QSize InteractiveButton::contentSizeHint() const {
    return m_content ? m_content->sizeHint() : QSize(0, 0);
}

void InteractiveButton::paintContent(QPainter&, const QRectF&) {}

QSize InteractiveButton::naturalSize() const {
    // The contents margins go in before the style sizes the button, and contentRect() takes them
    // off together with the padding. Change both places together, or the label no longer gets the
    // space it asked for.
    return m_style.sizeForLabel(contentSizeHint().grownBy(contentsMargins()));
}

QSize InteractiveButton::sizeHint() const {
    return naturalSize().expandedTo(QSize(m_hitTargetMinimum, m_hitTargetMinimum));
}

QSize InteractiveButton::minimumSizeHint() const {
    return sizeHint();
}

void InteractiveButton::setContentWidget(QWidget* content) {
    m_content = content;
    // The button becomes the parent and so deletes the content with itself. The pointer must not
    // be null.
    content->setParent(this);
    // Clicks and hover over the content reach the button instead of stopping at the child.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One effect serves every later content widget. setGraphicsEffect() takes ownership of it.
    if (!m_effect) {
        m_effect = new PressFeedbackEffect(this);
        setGraphicsEffect(m_effect);
    }
    layoutContent();
    refreshFeedback();
    updateGeometry();
}

QRectF InteractiveButton::chromeRect() const {
    const QRectF all = rect();
    if (m_hitTargetMinimum <= 0)
        return all;
    // With a minimum of 44 and a natural size of 50 by 24, the widget asks for 50 by 44 and the
    // chrome sits at y 10 to 34. Without a minimum the chrome fills the whole widget, however far
    // a layout stretches it.
    const QSizeF natural = QSizeF(naturalSize()).boundedTo(all.size());
    QRectF chrome(QPointF(0, 0), natural);
    chrome.moveCenter(all.center());
    return chrome;
}

QRectF InteractiveButton::contentRect() const {
    const QRectF chrome = chromeRect();
    // A style of fixed size ignores padding and margins here: the label is centred at its own
    // size, cut down to the chrome if larger.
    if (m_style.fixedSize()) {
        QRectF content(QPointF(0, 0), QSizeF(contentSizeHint()).boundedTo(chrome.size()));
        content.moveCenter(chrome.center());
        return content;
    }
    return chrome.marginsRemoved(QMarginsF(m_style.padding() + contentsMargins()));
}

QColor InteractiveButton::labelColor(const ThemeColor& fallback) const {
    return m_style.labelColor().value_or(fallback).resolved();
}

void InteractiveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Buttons with child widgets get their feedback from the effect; fill,
    // border and label fade as one picture, not layer by layer.
    paintFadedLayer(painter, *this, m_content ? 1.0 : currentOpacity(),
                    [this](QPainter& layer) { paintButton(layer); });
}

void InteractiveButton::paintButton(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_content) {
        // Scales about the exact middle; QRect's own centre is a whole pixel, 12 instead of 12.5
        // for a width of 25. Skipped with a content widget, whose effect already scales the whole
        // picture.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(currentScale(), currentScale());
        painter.translate(-centre);
    }
    const QRectF chrome = chromeRect();
    const QPainterPath shape = ContinuousShape::roundedRect(chrome, ButtonStyle::kCornerRadius);
    // The fill switches at once with the hover flag, while the hover layer below fades with the
    // progress.
    if (const auto fill = m_style.fill(m_hovered))
        painter.fillPath(shape, fill->resolved());
    if (const auto layer = m_style.hoverLayer(); layer && m_hoverProgress > 0) {
        QColor color = layer->resolved();
        // A layer alpha of 0.2 at half progress is drawn at 0.1. The clamp keeps a curve that
        // overshoots from raising the alpha above the layer's own.
        color.setAlphaF(float(color.alphaF() * std::clamp(m_hoverProgress, 0.0, 1.0)));
        painter.fillPath(shape, color);
    }
    if (const auto border = m_style.border()) {
        // Inside the edge, so buttons placed edge to edge do not overlap.
        const qreal inset = ButtonStyle::kBorderWidth / 2;
        // A stroke lies half on each side of its path: a border 2 wide, inset by 1, covers 0 to 2
        // inside the chrome.
        const QPainterPath edge =
            ContinuousShape::insetRoundedRect(chrome, ButtonStyle::kCornerRadius, inset);
        QPen pen(border->resolved(), ButtonStyle::kBorderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(edge, pen);
    }
    paintContent(painter, contentRect());
}

void InteractiveButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void InteractiveButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void InteractiveButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // A button shown again starts without hover.
    setHovered(false);
}

void InteractiveButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshFeedback();
}

void InteractiveButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    layoutContent();
}

void InteractiveButton::mousePressEvent(QMouseEvent* event) {
    if (m_menu && event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        event->accept();
        openMenu();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void InteractiveButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter open the menu as Space does; without a menu the base class decides what
    // they do.
    if (m_menu &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        openMenu();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void InteractiveButton::openMenu() {
    if (!m_menu)
        return;
    const QRectF chrome = chromeRect();
    // Placed from the chrome, not the widget, so an enlarged hit target leaves no gap: chrome
    // ending at y 34 opens the menu at 38.
    m_menu->popup(mapToGlobal(QPoint(int(chrome.left()), int(chrome.bottom()) + 4)));
}

void InteractiveButton::setHovered(bool hovered) {
    // Leaving and hiding can both report the end of a hover; only a real change emits the signal.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation.stop();
    const qreal target = hovered ? 1.0 : 0.0;
    const auto animation = m_style.hoverAnimation();
    if (animation && isVisible()) {
        animation->motionAdapted().applyTo(m_hoverAnimation);
        // Starts from where the last fade stopped, so leaving at 0.4 fades from 0.4 to 0 without a
        // jump.
        m_hoverAnimation.setStartValue(m_hoverProgress);
        m_hoverAnimation.setEndValue(target);
        m_hoverAnimation.start();
    } else {
        m_hoverProgress = target;
    }
    update();
    emit hoveredChanged(hovered);
}

void InteractiveButton::animatePress(bool down) {
    const qreal target = down ? 1.0 : 0.0;
    m_pressAnimation.stop();
    if (!m_style.hasPressFeedback()) {
        // The progress still jumps to its end, since pressProgress() and the style's scale and
        // opacity read it.
        m_pressProgress = target;
        refreshFeedback();
        return;
    }
    m_style.pressAnimation().motionAdapted().applyTo(m_pressAnimation);
    m_pressAnimation.setStartValue(m_pressProgress);
    m_pressAnimation.setEndValue(target);
    m_pressAnimation.start();
}

void InteractiveButton::refreshFeedback() {
    // Without an effect the values are read at paint time, and the update() is enough.
    if (m_effect) {
        m_effect->setScale(currentScale());
        m_effect->setOpacity(currentOpacity());
    }
    update();
}

void InteractiveButton::layoutContent() {
    if (!m_content)
        return;
    // toAlignedRect() rounds outwards and may pass the widget's edge, hence the cut to rect().
    const QRect area = contentRect().toAlignedRect() & rect();
    // The content gets its hinted width, at most the area's, and the area's full height: a hint of
    // 40 by 16 in 60 by 20 becomes 40 by 20. An invalid hint of -1 ends as width 0.
    QRect placed(QPoint(0, 0),
                 m_content->sizeHint().boundedTo(area.size()).expandedTo(QSize(0, area.height())));
    placed.moveCenter(area.center());
    // Replaces the horizontal result of moveCenter(), which rounds differently: 40 wide in 61
    // would start at 11, while half the leftover gives 10.
    placed.moveLeft(area.left() + (area.width() - placed.width()) / 2);
    m_content->setGeometry(placed);
}

} // namespace vantle
