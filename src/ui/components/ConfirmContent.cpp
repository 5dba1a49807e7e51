/*
 * Builds the inside of a confirmation from a request and works out the size it would like. The
 * constructor copies the id and texts into widgets, so the content does not read the request
 * again; the buttons are left unconnected for the presenter.
 */
#include "ConfirmContent.h"

#include "AccessibleRole.h"
#include "ConfirmOverlay.h"
#include "Fonts.h"
#include "LabelColor.h"
#include "StyledButton.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

// The label starts without a parent; adding it to the content's layout gives it one, which then
// owns it.
QLabel* makeLabel(const QString& text, const QFont& font, const ThemeColor& color) {
    auto* label = new QLabel(text);
    // Titles and messages name cards, columns, tags and files: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    colorLabel(label, color);
    return label;
}

} // namespace

ConfirmContent::ConfirmContent(const ConfirmRequest& request, QWidget* parent)
    : QWidget(parent), m_id(request.id) {
    setFocusPolicy(Qt::StrongFocus);
    // It holds the keys while no button has them: a screen reader hears an
    // alert with the question and its message.
    AccessibleRole::set(this, QAccessible::AlertMessage);
    setAccessibleName(request.title);
    // Without a message no description is set and m_message stays null, so callers of message()
    // must check it.
    if (request.message)
        setAccessibleDescription(*request.message);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    m_title = makeLabel(request.title, Fonts::system(14, QFont::DemiBold), Theme::textPrimary());
    layout->addWidget(m_title);
    if (request.message) {
        m_message = makeLabel(*request.message, Fonts::system(13), Theme::textSecondary());
        layout->addWidget(m_message);
    }
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The 4 on top adds to the layout's spacing, which puts the buttons 16 below the text.
    buttons->setContentsMargins(0, 4, 0, 0);
    m_cancel = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Cancel"));
    m_confirm = new ConfirmButton(request.confirmLabel, request.isDestructive);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignHCenter);
}

QAbstractButton* ConfirmContent::cancelButton() const {
    return m_cancel;
}

QAbstractButton* ConfirmContent::confirmButton() const {
    return m_confirm;
}

// The widest of the button row, the title and the message decides the width. With buttons of 80
// and 100, a title of 150 and a message of 300, that is max(188, 150, 300) = 300, plus 48 of
// padding: 348. The 8 must match the spacing of the button row.
QSize ConfirmContent::sizeHint() const {
    qreal width = m_cancel->sizeHint().width() + 8 + m_confirm->sizeHint().width();
    width = std::max(width, QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text()));
    if (m_message)
        width = std::max(width, QFontMetricsF(m_message->font()).horizontalAdvance(m_message->text()));
    const int w = int(std::ceil(width)) + 2 * kPadding;
    // The labels wrap, so the height depends on the width and is asked of the layout for exactly
    // this one.
    return QSize(w, heightForWidth(w));
}

} // namespace vantle
