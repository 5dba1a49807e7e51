/*
 * Draws a tag as a small chip with an optional remove button, and a plain count chip for the tags
 * left out. A new tag or name length goes through the label text, then updateGeometry() and
 * layoutChildren(), so the child positions follow sizeHint(). Hover and keyboard focus both lead
 * to showHoverLook(), which animates one progress value; applyHoverProgress() passes it to the
 * button and repaints, and paintEvent() fades the dot the opposite way. Paddings in sizeHint(),
 * slotRect() and the painting must agree.
 */
#include "TagChip.h"

#include "Appearance.h"
#include "ContinuousShape.h"
#include "Fonts.h"
#include "HexColorCache.h"
#include "Symbols.h"
#include "Theme.h"
#include "platform/Text.h"
#include "ui/effects/Animation.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {

// Scales the alpha the colour already has rather than replacing it: 0.5 with opacity 0.7 gives
// 0.35.
QColor withAlpha(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

// ---- TagRemoveButton ----

TagRemoveButton::TagRemoveButton(int side, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_side(side) {
    setHitTargetMinimum(kHitTarget);
}

void TagRemoveButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void TagRemoveButton::setVisibility(qreal visibility) {
    m_visibility = std::clamp(visibility, 0.0, 1.0);
    update();
}

void TagRemoveButton::paintContent(QPainter& painter, const QRectF& rect) {
    if (m_visibility <= 0)
        return;
    painter.save();
    // Multiplied, so an opacity the caller has set on the painter still counts.
    painter.setOpacity(painter.opacity() * m_visibility);
    Symbols::paint(painter, rect, QStringLiteral("xmark"), kSymbolSize, QFont::DemiBold, m_color);
    painter.restore();
}

// ---- TagChip ----

TagChip::TagChip(const Tag& tag, Size size, std::function<void()> onRemove, int maxNameLength, QWidget* parent)
    : QWidget(parent), m_tag(tag), m_size(size), m_onRemove(std::move(onRemove)),
      m_maxNameLength(std::max(1, maxNameLength)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_name = new QLabel(this);
    // Tag names are the user's or an agent's text: never markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(nameFont());
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tests the member, as the parameter was moved from in the initialiser list.
    if (m_onRemove) {
        m_remove = new TagRemoveButton(size == Size::micro ? kMicroButton : kCompactSlot, this);
        connect(m_remove, &QAbstractButton::clicked, this, [this] {
            if (m_onRemove)
                m_onRemove();
        });
        if (size == Size::compact) {
            m_remove->setVisibility(0);
            // An invisible button must not take clicks; setHovering() lifts this while the pointer
            // is over the chip.
            m_remove->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            // Reached by Tab, the button shows what it does, not the dot.
            m_remove->installEventFilter(this);
        }
    }
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyHoverProgress(value.toReal()); });
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] { refreshColors(); });
    // Last, because it fills in the label and the button made above.
    setTag(tag);
}

void TagChip::setTag(const Tag& tag) {
    m_tag = tag;
    m_name->setText(shownName());
    if (m_remove)
        m_remove->setAccessibleName(QStringLiteral("Remove tag ") + tag.name);
    refreshColors();
    updateGeometry();
    // Done by hand as well: when the chip's size stays the same, no resizeEvent() comes to place
    // the children.
    layoutChildren();
}

// `fits` must measure the chips afresh at each call. With longest 6 and shortest 4 the names are
// set to 6, tested, set to 5, tested, set to 4, and the loop ends without a further test, so the
// row may still be too wide.
void TagChip::shortenToFit(const QList<TagChip*>& chips, int longest, const std::function<bool()>& fits,
                           int shortest) {
    for (TagChip* chip : chips)
        chip->setMaxNameLength(longest);
    for (int length = longest - 1; length >= shortest && !fits(); --length) {
        for (TagChip* chip : chips)
            chip->setMaxNameLength(length);
    }
}

void TagChip::setMaxNameLength(int maxNameLength) {
    // Clamped before the comparison, so 0 counts as 1 and changes nothing if 1 is already set.
    maxNameLength = std::max(1, maxNameLength);
    if (maxNameLength == m_maxNameLength)
        return;
    m_maxNameLength = maxNameLength;
    m_name->setText(shownName());
    updateGeometry();
    layoutChildren();
}

QString TagChip::displayName(const QString& name, int maxNameLength) {
    const int limit = std::max(1, maxNameLength);
    if (text::graphemeCount(name) <= limit)
        return name;
    // The ellipsis takes one place of the limit: "Marketing" at 4 becomes "Mar…", and at 1 only
    // the ellipsis is left.
    return text::graphemePrefix(name, limit - 1) + QChar(0x2026);
}

QColor TagChip::tagColor(const QString& hex) { return HexColorCache::shared().color(hex); }

QColor TagChip::textColor(const QString& hex, ColorScheme scheme) {
    return Theme::contrastAdjustedColor(scheme, tagColor(hex));
}

QString TagChip::shownName() const { return displayName(m_tag.name, m_maxNameLength); }

QFont TagChip::nameFont() const {
    return m_size == Size::micro ? Fonts::system(11, QFont::Medium) : Theme::label13Medium();
}

void TagChip::refreshColors() {
    const QColor text = textColor(m_tag.color, Appearance::shared().scheme());
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, m_size == Size::micro ? withAlpha(text, kMicroTextOpacity) : text);
    m_name->setPalette(palette);
    if (m_remove)
        m_remove->setColor(withAlpha(text, kRemoveIconOpacity));
    // The palette repaints the label alone; the chip's own fill and dot need this.
    update();
}

QSize TagChip::sizeHint() const {
    const QSize name = m_name->sizeHint();
    if (m_size == Size::micro) {
        // A 40-wide name gives 7 + 6 + 4 + 40 + 7 = 64 before the remove button.
        int width = 7 + kDotSize + kSpacing + name.width() + 7;
        int height = std::max(kDotSize, name.height());
        if (m_remove) {
            width += kSpacing + m_remove->sizeHint().width();
            height = std::max(height, m_remove->sizeHint().height());
        }
        return QSize(width, height + 4);
    }
    // The remove button adds no width, as it shares the dot's slot: a 40-wide name gives 8 + 14 +
    // 4 + 40 + 8 = 74.
    const int width = 8 + kCompactSlot + kSpacing + name.width() + 8;
    const int height = std::max(kCompactMinimumHeight, std::max(kCompactSlot, name.height()) + 8);
    return QSize(width, height);
}

QRectF TagChip::slotRect() const {
    const qreal side = m_size == Size::micro ? kDotSize : kCompactSlot;
    // The same left paddings that sizeHint() counts.
    const qreal left = m_size == Size::micro ? 7 : 8;
    return QRectF(left, (height() - side) / 2.0, side, side);
}

void TagChip::layoutChildren() {
    const QRectF slot = slotRect();
    const QSize name = m_name->sizeHint();
    // QRectF::right() is left plus width, without QRect's off-by-one: 7 + 6 + 4 = 17 for micro, 8
    // + 14 + 4 = 26 for compact.
    const int nameLeft = int(std::round(slot.right() + kSpacing));
    m_name->setGeometry(nameLeft, (height() - name.height()) / 2, name.width(), name.height());
    if (!m_remove)
        return;
    const QSize button = m_remove->sizeHint();
    QRect placed(QPoint(0, 0), button);
    if (m_size == Size::micro) {
        placed.moveTopLeft(QPoint(nameLeft + name.width() + kSpacing, (height() - button.height()) / 2));
    } else {
        // The click target overflows the 14 pt slot; the chip's edge clips it.
        placed.moveCenter(slot.center().toPoint());
        // Works from the unrounded slot centre: a 28-wide button around x = 15 starts at 1.
        placed.moveLeft(int(std::round(slot.center().x() - button.width() / 2.0)));
        placed.moveTop(int(std::round(slot.center().y() - button.height() / 2.0)));
    }
    m_remove->setGeometry(placed);
    // Keeps the overflowing click target above the label.
    m_remove->raise();
}

void TagChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TagChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tagColor(m_tag.color);
    const QRectF all(rect());
    qreal dotOpacity = 1.0;
    if (m_size == Size::micro) {
        painter.fillPath(ContinuousShape::roundedRect(all, kMicroCornerRadius), withAlpha(color, kMicroFillOpacity));
    } else {
        if (m_hoverProgress > 0)
            painter.fillPath(ContinuousShape::roundedRect(all, kCompactCornerRadius),
                             withAlpha(Theme::washStrong().resolved(), m_hoverProgress));
        // Without a remove button nothing replaces the dot, so it stays solid.
        if (m_remove)
            dotOpacity = 1.0 - m_hoverProgress;
    }
    if (dotOpacity > 0) {
        QRectF dot(0, 0, kDotSize, kDotSize);
        dot.moveCenter(slotRect().center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, dotOpacity));
        painter.drawEllipse(dot);
    }
}

void TagChip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void TagChip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void TagChip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A chip hidden under the pointer could otherwise keep its hover state for the next time it is
    // shown.
    setHovering(false);
}

void TagChip::setHovering(bool hovering) {
    // A micro chip has no hover look.
    if (m_size == Size::micro || hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_remove)
        m_remove->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    showHoverLook();
    // Sent after m_hovering changes, so a slot reads the new isHovering(); hoverProgress() may
    // still be on its way.
    emit hoveringChanged(hovering);
}

bool TagChip::eventFilter(QObject* watched, QEvent* event) {
    // Once the button has taken the event in: whether the keys brought it.
    if (watched == m_remove && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QMetaObject::invokeMethod(this, &TagChip::showHoverLook, Qt::QueuedConnection);
    // Passes the event on, so the button still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void TagChip::showHoverLook() {
    // Focus can hold the look open after the pointer leaves, and the reverse.
    const qreal target = m_hovering || (m_remove && m_remove->hasKeyboardFocus()) ? 1.0 : 0.0;
    m_hoverAnimation.stop();
    if (isVisible()) {
        Animation::easeInOut(0.15).motionAdapted().applyTo(m_hoverAnimation);
        // Starts from where a stopped fade left off: leaving at 0.4 fades from 0.4 to 0 without a
        // jump.
        m_hoverAnimation.setStartValue(m_hoverProgress);
        m_hoverAnimation.setEndValue(target);
        m_hoverAnimation.start();
    } else {
        // An unseen chip takes the end state at once.
        applyHoverProgress(target);
    }
}

void TagChip::applyHoverProgress(qreal progress) {
    m_hoverProgress = std::clamp(progress, 0.0, 1.0);
    // A micro chip's button keeps its full visibility.
    if (m_remove && m_size == Size::compact)
        m_remove->setVisibility(m_hoverProgress);
    update();
}

// ---- OverflowChip ----

OverflowChip::OverflowChip(int count, QWidget* parent) : QWidget(parent), m_count(count) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text(count));
}

void OverflowChip::setCount(int count) {
    m_count = count;
    setAccessibleName(text(count));
    updateGeometry();
    update();
}

QString OverflowChip::text(int count) { return QStringLiteral("+") + QString::number(count); }

QSize OverflowChip::sizeHint() const {
    const QFontMetricsF metrics(Theme::label11Medium());
    // 14 and 4 are twice the 7 and 2 insets that paintEvent() takes off the text area.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text(m_count)))) + 14, int(std::ceil(metrics.height())) + 4);
}

void OverflowChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::roundedRect(QRectF(rect()), kCornerRadius),
                     Theme::wash().withOpacity(kWashOpacity).resolved());
    painter.setFont(Theme::label11Medium());
    painter.setPen(Theme::textSecondary().resolved());
    painter.drawText(QRectF(rect()).adjusted(7, 2, -7, -2), Qt::AlignCenter, text(m_count));
}

} // namespace vantle
