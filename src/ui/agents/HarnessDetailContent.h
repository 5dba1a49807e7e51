#pragma once

#include "agents/HarnessDefinition.h"
#include "agents/HarnessStatus.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vantle {

class AdapterInstallWatch;
class RoundedPanel;
class ThemedLabel;

// The set-up details of one agent tool: what it needs on this computer, its
// adapter's install command and a one-click install with its progress and
// result. Shows the status its host gives; the install's end asks the host
// to check again (onStatusChanged).
class HarnessDetailContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 360;

    // The install is the host's view of the adapter's installer; it must
    // outlive this view or be its child.
    HarnessDetailContent(HarnessDefinition harness, HarnessStatus status, AdapterInstallWatch* install,
                         std::function<void()> onStatusChanged, QWidget* parent = nullptr);

    const HarnessStatus& status() const { return m_status; }
    void setStatus(const HarnessStatus& status);

    // The description line of `status` for a tool named `label`.
    static QString description(const QString& label, HarnessStatus::Kind status);

    // For tests: the parts of the view.
    ThemedLabel* descriptionLabel() const { return m_description; }
    ThemedLabel* hintLabel() const { return m_hint; }
    RoundedPanel* commandBox() const { return m_commandBox; }
    QAbstractButton* installButton() const { return m_installButton; }
    ThemedLabel* failureLabel() const { return m_failure; }
    QWidget* installingRow() const { return m_installing; }
    QWidget* installedRow() const { return m_installed; }

private:
    void refreshView();
    void install();

    HarnessDefinition m_harness;
    HarnessStatus m_status;
    QPointer<AdapterInstallWatch> m_install;
    std::function<void()> m_onStatusChanged;

    ThemedLabel* m_description = nullptr;
    ThemedLabel* m_hint = nullptr;
    RoundedPanel* m_commandBox = nullptr;
    QAbstractButton* m_installButton = nullptr;
    ThemedLabel* m_failure = nullptr;
    QWidget* m_installing = nullptr;
    QWidget* m_installed = nullptr;
};

} // namespace vantle
