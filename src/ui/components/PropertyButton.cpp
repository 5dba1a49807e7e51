/*
 * Shows a label in a pill and keeps a popover in step with a boolean flag. A click only flips the
 * flag; its change signal then opens or closes the popover, so a caller that holds the flag drives
 * it along the same path. When the popover closes by itself, the flag is set back to false. The
 * flag in force is the caller's if there is one, else the button's own.
 */
#include "PropertyButton.h"

#include "ContinuousShape.h"
#include "Fonts.h"
#include "KeyboardUse.h"
#include "Popover.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace vantle {

PropertyButton::PropertyButton(QWidget* label, std::function<QWidget*()> makePopover, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_makePopover(std::move(makePopover)),
      m_label(label) {
    m_pill = new QWidget(this);
    m_pill->setFont(Fonts::system(kFontSize, QFont::Medium));
    auto* layout = new QHBoxLayout(m_pill);
    layout->setContentsMargins(kHorizontalInset, kVerticalInset, kHorizontalInset, kVerticalInset);
    layout->setSpacing(kSpacing);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(label);
    setContentWidget(m_pill);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibilityText(std::nullopt);
    connect(&m_localPresented, &BoolBinding::valueChanged, this, &PropertyButton::presentationChanged);
    connect(this, &QAbstractButton::clicked, this, [this] {
        BoolBinding* flag = presentation();
        flag->setValue(!flag->value());
    });
    connect(this, &InteractiveButton::hoveredChanged, this, [this] { update(); });
}

void PropertyButton::setPresentationBinding(BoolBinding* binding) {
    // Only the old flag's link to this button is cut; its other listeners stay connected.
    if (m_externalPresented)
        disconnect(m_externalPresented, nullptr, this, nullptr);
    m_externalPresented = binding;
    if (binding)
        connect(binding, &BoolBinding::valueChanged, this, &PropertyButton::presentationChanged);
    // The new flag may already differ from what is on screen, so the popover is opened or closed
    // to match at once.
    presentationChanged(presentation()->value());
}

BoolBinding* PropertyButton::presentation() const {
    // The external pointer clears itself when the caller's flag is destroyed, and the button then
    // falls back to its own.
    return m_externalPresented ? m_externalPresented.get() : const_cast<BoolBinding*>(&m_localPresented);
}

QString PropertyButton::accessibleNameFor(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("Open property selector"));
}

void PropertyButton::setAccessibilityText(const std::optional<QString>& text) {
    setAccessibleName(accessibleNameFor(text));
}

void PropertyButton::labelChanged() {
    // The label is not laid out by a layout of the button's own, so the
    // cached sizes on the way up are dropped one by one.
    for (QWidget* w : {m_label, m_pill}) {
        // The inner label goes first and the button last, so that each size is worked out from
        // fresh ones below it.
        if (w->layout())
            w->layout()->invalidate();
        w->updateGeometry();
    }
    updateGeometry();
}

QSize PropertyButton::contentSizeHint() const {
    // Only the height has a floor: a pill of 60 by 20 becomes 60 by 24.
    return m_pill->sizeHint().expandedTo(QSize(0, kMinimumHeight));
}

void PropertyButton::paintContent(QPainter& painter, const QRectF& rect) {
    if (!isHovered())
        return;
    QPainterPath pill;
    pill = ContinuousShape::roundedRect(rect, kCornerRadius);
    painter.fillPath(pill, Theme::washStrong().resolved());
}

void PropertyButton::presentationChanged(bool presented) {
    // The button's own flag stays connected while a caller's is in use, so a signal from the flag
    // not in force is dropped. A direct call has no sender and passes.
    if (sender() && sender() != presentation())
        return;
    if (presented && !m_popover) {
        m_popover = new Popover(this, m_makePopover ? m_makePopover() : new QWidget());
        Popover* opened = m_popover;
        connect(opened, &Popover::closed, this, [this, opened] {
            // Deletion is deferred because the popover is still emitting this signal.
            opened->deleteLater();
            // True when the popover closed by itself. The pointer is cleared before the flag is
            // set, so the call this triggers finds nothing left to close.
            if (m_popover == opened) {
                m_popover = nullptr;
                presentation()->setValue(false);
            }
            // Once the popup has given the keys back (to the pill after a
            // click on it, else where they were, such as the field where
            // the popover's shortcut was pressed).
            QTimer::singleShot(0, this, [this] {
                if (KeyboardUse::shared().inUse())
                    showKeyboardFocus();
            });
        });
        opened->showBelowAnchor();
    } else if (!presented && m_popover) {
        Popover* open = m_popover;
        // Cleared before closing, so the closed handler sees that the flag is already false and
        // leaves it alone, even if a new popover has opened by then.
        m_popover = nullptr;
        open->close();
    }
}

} // namespace vantle
