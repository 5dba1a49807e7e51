#pragma once

#include "agents/HarnessDefinition.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vantle {

class AdapterInstallWatch;
class BoardStore;
class HarnessDetailContent;

// The set-up details of one tool as a sheet 440 wide, with its own status
// check and a close button ("Done" once the tool is ready, else "Close";
// Escape too). A check that finds the tool ready registers the local server.
class HarnessSetupSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kPadding = 32;

    HarnessSetupSheet(HarnessDefinition harness, std::function<void()> onClose, BoardStore& store,
                      QWidget* parent = nullptr);

    void refreshStatus();

    HarnessDetailContent* details() const { return m_details; }
    // This sheet's view of the adapter's installer.
    AdapterInstallWatch* installer() const { return m_installer; }
    QAbstractButton* closeButton() const { return m_close; }
    int refreshToken() const { return m_refreshToken; }

    // As tall as its content needs at its fixed width: the window that
    // shows it takes its size from here.
    QSize sizeHint() const override;
    // Its width is fixed: the height comes from sizeHint(), never from the
    // layout's own measure at the width (which gets the centred details wrong).
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatus();
    void remeasureLater();

    HarnessDefinition m_harness;
    std::function<void()> m_onClose;
    QPointer<BoardStore> m_store;
    AdapterInstallWatch* m_installer;
    HarnessDetailContent* m_details;
    QAbstractButton* m_close;
    int m_refreshToken = 0;
};

} // namespace vantle
