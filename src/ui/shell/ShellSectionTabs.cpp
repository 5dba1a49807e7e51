/*
 * Two buttons laid out on a rounded background that report clicks and show whichever section they
 * are told to. A click emits picked and leaves the filled tab as it is; the selection moves when
 * the owner answers with setSelection. The pulse target is held apart from the selection, so a
 * ring can sit on either tab.
 */
#include "ShellSectionTabs.h"

#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantle {

ShellSectionTabs::ShellSectionTabs(QWidget* parent)
    : QWidget(parent), m_board(new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact),
                                                QStringLiteral("Board"), this)),
      m_files(new StyledButton(ButtonStyle::tertiary(), QStringLiteral("Files"), this)) {
    setAccessibleName(QStringLiteral("Navigation"));
    m_board->setSymbol(QStringLiteral("square.grid.2x2"));
    m_files->setSymbol(QStringLiteral("folder"));
    m_board->setAccessibleName(QStringLiteral("Board"));
    m_files->setAccessibleName(QStringLiteral("Files"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(m_board);
    layout->addWidget(m_files);
    connect(m_board, &QAbstractButton::clicked, this, [this] { emit picked(AppSection::board); });
    connect(m_files, &QAbstractButton::clicked, this, [this] { emit picked(AppSection::files); });
    setSelection(AppSection::board);
}

StyledButton* ShellSectionTabs::button(AppSection section) const {
    // Null for a section without a tab, so callers that take any section must check the result, as
    // paintEvent does.
    return section == AppSection::files ? m_files : section == AppSection::board ? m_board : nullptr;
}

void ShellSectionTabs::setSelection(AppSection section) {
    m_selection = section;
    // Both tabs are restyled on each call, which clears the previous fill. A section without a tab
    // leaves neither filled.
    for (AppSection s : {AppSection::board, AppSection::files}) {
        button(s)->setButtonStyle(s == section ? ButtonStyle::tertiaryFill(ThemedButtonSize::compact)
                                               : ButtonStyle::tertiary());
    }
    update();
}

void ShellSectionTabs::setPulseTarget(std::optional<AppSection> target) {
    m_pulse = target;
    update();
}

void ShellSectionTabs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::wash().resolved());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    if (m_pulse) {
        if (StyledButton* target = button(*m_pulse)) {
            painter.setPen(QPen(Theme::accentLime().resolved(), 2));
            painter.setBrush(Qt::NoBrush);
            // The 2 px pen centred 1 px outside the button reaches 2 px out, which fits in the
            // layout's 3 px margin.
            painter.drawRoundedRect(QRectF(target->geometry()).adjusted(-1, -1, 1, 1), 8, 8);
        }
    }
}

} // namespace vantle
