/*
 * Lays out the capture pane: a header, then a card that holds a title, the shortcut recorder and a
 * note. The view only arranges these parts; the settings it is given are passed straight on to the
 * recorder, which does the work.
 */
#include "CaptureSettingsView.h"

#include "ProfileWidgets.h"
#include "ShortcutRecorderField.h"

#include "ui/agents/RoundedPanel.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

CaptureSettingsView::CaptureSettingsView(ShortcutSettings& shortcuts, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_onBack(std::move(onBack)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(profile_ui::header(
        QStringLiteral("Capture"),
        QStringLiteral("Open the snippet capture sheet from any app with a system-wide shortcut."), this));

    RoundedPanel* card = profile_ui::card(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(
        profile_ui::label(QStringLiteral("Snippet shortcut"), 14, QFont::DemiBold, Theme::textPrimary(), card));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Bound to the snippet-capture shortcut alone; another shortcut would need a recorder of its
    // own.
    m_recorder = new ShortcutRecorderField(shortcuts, ShortcutName::captureSnippet(), card);
    row->addWidget(m_recorder);
    // Takes the spare width, so the recorder stays at the left.
    row->addStretch(1);
    cardLayout->addLayout(row);
    auto* note = profile_ui::label(
        QStringLiteral("Press the shortcut from any app to capture selected text as a new note."), 13, QFont::Normal,
        Theme::textSecondary(), card);
    note->setWordWrap(true);
    cardLayout->addWidget(note);
    layout->addWidget(card);
    // Keeps the header and card at the top when the pane is taller than they are.
    layout->addStretch(1);
}

} // namespace vantle
