#include "RunComposer.h"

#include "ComposerField.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>

namespace vantle {

RunComposer::RunComposer(RunPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);

    m_box = new RoundedPanel(Theme::subtleSurface(), 10, this);
    m_box->setBorder(Theme::wash());
    auto* inner = new QHBoxLayout(m_box);
    inner->setContentsMargins(12, 8, 12, 8);
    m_field = new ComposerField(m_box);
    inner->addWidget(m_field);
    row->addWidget(m_box, 1);

    m_action = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QString(), this);
    row->addWidget(m_action);
    m_send = new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QString(), this);
    m_send->setSymbol(QStringLiteral("arrow.up"));
    m_send->setAccessibleName(QStringLiteral("Send"));
    m_send->setFixedSize(28, 28);
    row->addWidget(m_send);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_model.setDraft(m_field->toPlainText());
        refreshSend();
    });
    connect(&m_model, &RunPanelModel::draftChanged, this, [this] {
        if (m_field->toPlainText() == m_model.draft())
            return;
        m_syncing = true;
        m_field->setPlainText(m_model.draft());
        m_syncing = false;
    });
    connect(m_field, &ComposerField::submitted, &m_model, &RunPanelModel::sendDraft);
    connect(m_send, &QAbstractButton::clicked, &m_model, &RunPanelModel::sendDraft);
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (RunPanelModel::trailingControl(m_phase) == RunPanelModel::TrailingControl::stop)
            m_model.stopTurn();
        else
            m_model.restartSession();
    });
    setPhase(m_model.phase());
}

void RunComposer::setPhase(const RunPanelModel::Phase& phase) {
    m_phase = phase;
    const auto control = RunPanelModel::trailingControl(phase);
    const bool isAction = control == RunPanelModel::TrailingControl::stop ||
                          control == RunPanelModel::TrailingControl::newSession;
    if (isAction) {
        m_action->setButtonStyle(RunPanelModel::trailingStyle(control));
        m_action->setText(RunPanelModel::trailingTitle(control));
        m_action->setToolTip(RunPanelModel::trailingToolTip(control));
        m_action->setAccessibleName(RunPanelModel::trailingTitle(control));
    }
    m_action->setVisible(isAction);
    m_send->setVisible(control == RunPanelModel::TrailingControl::send);
    m_field->setPlaceholderText(RunPanelModel::composerPlaceholder(phase));
    // The field repaints on its own only when the placeholder comes or goes,
    // not when its text changes while it shows.
    m_field->viewport()->update();
    // Read as the placeholder shows it, also once text hides it.
    m_field->setAccessibleName(m_field->placeholderText());
    const bool enabled = RunPanelModel::composerEnabled(phase);
    // A disabled field would hand its keys to the next control, "Stop",
    // where a second Return stops the agent: they stay with the composer
    // until the field takes them again when the agent is ready.
    if (!enabled && m_field->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_field->setReadOnly(!enabled);
    m_field->setEnabled(enabled);
    refreshSend();
}

void RunComposer::focusField() { m_field->setFocus(Qt::OtherFocusReason); }

void RunComposer::refreshSend() { m_send->setEnabled(RunPanelModel::canSend(m_phase, m_field->toPlainText())); }

} // namespace vantle
