#include "OutsideChangeNotice.h"

#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/ProxiedFocusAccessible.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vantle {

OutsideChangeNotice::OutsideChangeNotice(const QString& what, QWidget* field, QWidget* parent)
    : QWidget(parent) {
    // A click on a button that takes no click focus hands the focus to the
    // nearest ancestor that does (the scroll area); with the field as proxy
    // the search stops at the focused field instead.
    setFocusProxy(field);
    // Only the field reads as focused to a screen reader.
    ProxiedFocusAccessible::mark(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_message = new QLabel(QStringLiteral("Changed elsewhere while you were editing"), this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true); // the buttons keep their whole width
    m_message->setFont(Fonts::system(12));
    colorLabel(m_message, Theme::textSecondary());
    m_theirs = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact),
                                QStringLiteral("Show theirs"), this);
    m_mine = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Keep mine"),
                              this);
    connect(m_theirs, &QAbstractButton::clicked, this, &OutsideChangeNotice::showTheirs);
    connect(m_mine, &QAbstractButton::clicked, this, &OutsideChangeNotice::keepMine);
    row->addWidget(m_message, 1);
    row->addWidget(m_theirs);
    row->addWidget(m_mine);
    setAccessibleName(QStringLiteral("The %1 changed elsewhere while you were editing").arg(what));
}

} // namespace vantle
