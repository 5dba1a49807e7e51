/*
 * Builds a one-row panel of warning symbol, wrapping message and Retry button; a click is only
 * passed on as retryRequested, so the run starts again only if a listener acts on it.
 */
#include "FailureBanner.h"

#include "SymbolView.h"
#include "ThemedLabel.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>

namespace vantle {

FailureBanner::FailureBanner(QWidget* parent) : RoundedPanel(Theme::subtleSurface(), 0, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, QFont::Normal, Theme::danger(),
                                  this),
                   0, Qt::AlignTop);
    m_message = new ThemedLabel(QString(), Fonts::system(13), Theme::textSecondary(), this);
    m_message->setWordWrap(true);
    // Stretch 1 gives the message the spare width, and top alignment keeps symbol and button level
    // with its first line when it wraps.
    row->addWidget(m_message, 1, Qt::AlignTop);
    m_retry = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Retry"), this);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    connect(m_retry, &QAbstractButton::clicked, this, &FailureBanner::retryRequested);
}

void FailureBanner::setMessage(const QString& message) { m_message->setFullText(message); }

} // namespace vantle
