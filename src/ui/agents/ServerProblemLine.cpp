#include "ServerProblemLine.h"

#include "SymbolView.h"
#include "ThemedLabel.h"
#include "store/MCPServerKeeper.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>

namespace vantle {

ServerProblemLine::ServerProblemLine(MCPServerKeeper* keeper, QWidget* parent)
    : RoundedPanel(Theme::subtleSurface(), 0, parent), m_keeper(keeper) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, QFont::Normal,
                                  Theme::warning(), this),
                   0, Qt::AlignVCenter);
    m_message = new ThemedLabel(QString(), Fonts::system(13), Theme::textSecondary(), this);
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    m_retry = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Retry"), this);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    if (keeper) {
        connect(keeper, &MCPServerKeeper::changed, this, &ServerProblemLine::refresh);
        connect(m_retry, &QAbstractButton::clicked, keeper, &MCPServerKeeper::retry);
    }
    refresh();
}

void ServerProblemLine::refresh() {
    const QString problem = m_keeper ? m_keeper->problem() : QString();
    m_message->setFullText(problem);
    setVisible(!problem.isEmpty());
}

} // namespace vantle
