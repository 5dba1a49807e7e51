/*
 * Shows a permission request as a title, an optional preview and a row of option buttons, and
 * reports the chosen option by a signal. The constructor builds the fixed parts once; setRequest()
 * fills them and replaces the buttons. The waiting hint shares the buttons' row but is set
 * separately, by setWaitingCount().
 */
#include "PermissionBlock.h"

#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "agents/PermissionPolicy.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

PermissionBlock::PermissionBlock(QWidget* parent) : RoundedPanel(Theme::accentWash(), 0, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    m_title = new ThemedLabel(QString(), Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), this);
    m_title->setMaximumLines(2);
    column->addWidget(m_title);

    m_previewBox = new RoundedPanel(Theme::surface(), 6, this);
    auto* preview = new QVBoxLayout(m_previewBox);
    preview->setContentsMargins(8, 8, 8, 8);
    m_preview = new ThemedLabel(QString(), Fonts::monospaced(11), Theme::textSecondary(), m_previewBox);
    m_preview->setMaximumLines(4);
    m_preview->setSelectable(true);
    preview->addWidget(m_preview);
    column->addWidget(m_previewBox);

    m_options = new QHBoxLayout;
    m_options->setSpacing(8);
    // The stretch and the hint stay the row's last two items, and setRequest() counts back from
    // them: the first button goes in at 2 - 2 = 0, the next at 3 - 2 = 1, which keeps the options'
    // order.
    m_options->addStretch(1);
    m_waiting = new ThemedLabel(QString(), Fonts::system(11), Theme::textSecondary(), this);
    m_waiting->hide();
    m_options->addWidget(m_waiting);
    column->addLayout(m_options);
}

void PermissionBlock::setWaitingCount(int more) {
    m_waiting->setFullText(RunPanelModel::waitingRequestsText(more));
    m_waiting->setVisible(more > 0);
}

void PermissionBlock::setRequest(const ACPPermissionRequest& request) {
    // The flag lets the first request through even if it equals the default-constructed one.
    if (m_hasRequest && request == m_request)
        return;
    m_hasRequest = true;
    m_request = request;
    m_title->setFullText(toolDisplayName(request.title));
    m_preview->setFullText(request.preview.value_or(QString()));
    // A request without a preview hides the whole box, not just its text.
    m_previewBox->setVisible(request.preview.has_value());

    // Deleting a button also takes it out of the layout, so the row is back to its two fixed items
    // before new ones go in.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const ACPPermissionRequest::Option& option : request.options) {
        const ButtonStyle style = RunPanelModel::isAllowOption(option)
                                      ? ButtonStyle::primary(ThemedButtonSize::compact)
                                      : ButtonStyle::secondary(ThemedButtonSize::compact);
        auto* button = new StyledButton(style, option.name, this);
        button->setAccessibleName(option.name);
        button->setProperty("optionId", option.optionId);
        // Before the stretch and the hint.
        m_options->insertWidget(m_options->count() - 2, button);
        m_buttons.append(button);
        // The id is copied because `option` ends with the loop; the request is read at the click,
        // when the buttons still belong to it.
        connect(button, &QAbstractButton::clicked, this,
                [this, optionId = option.optionId] { emit optionChosen(m_request, optionId); });
    }
}

} // namespace vantle
