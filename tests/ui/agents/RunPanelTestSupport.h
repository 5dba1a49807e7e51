#pragma once

#include "agents/AgentSessionRegistry.h"
#include "support/TestUtil.h"
#include "ui/agents/ACPRunPanel.h"
#include "ui/agents/ComposerField.h"
#include "ui/agents/RunComposer.h"
#include "ui/agents/RunPanelHeader.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/ComponentTestSupport.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QVBoxLayout>

#include <functional>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// The run panel in a plain window, as the card inspector will host it: the
// window closes when the panel asks.
class PanelHost {
public:
    PanelHost(const Card& card, AgentSessionRegistry& registry, const QStringList& vaultFolders,
              const std::optional<QJsonObject>& mcpServer)
        : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new ACPRunPanel(card, registry, vaultFolders, mcpServer, window.get());
        layout->addWidget(panel);
        QObject::connect(panel, &ACPRunPanel::closeRequested, window.get(), [this] {
            closed = true;
            window->close();
        });
    }

    void show() {
        window->show();
        window->activateWindow();
    }

    std::unique_ptr<QWidget> window;
    ACPRunPanel* panel = nullptr;
    bool closed = false;
};

// Saves the panel as build/screenshots/agent-run-panel-<state>-<scheme>.png,
// once in each appearance, and leaves the appearance dark. `settle` runs
// after each switch of appearance, before the picture (a scroll to the row
// the picture is of). Returns the pictures, dark first.
inline QList<QImage> saveScreenshots(QWidget* panel, const QString& state,
                                     const std::function<void()>& settle = {}) {
    QList<QImage> pictures;
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        // Let rows that measure their text settle at this appearance, and a
        // scroll to the end finish.
        spin(250);
        if (settle)
            settle();
        const QString path = dir + QStringLiteral("agent-run-panel-") + state +
                             (scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        const QImage image = panel->grab().toImage();
        EXPECT_EQ(image.size(), QSize(ACPRunPanel::kWidth, ACPRunPanel::kHeight));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        pictures << image;
    }
    Appearance::shared().setScheme(ColorScheme::dark);
    return pictures;
}

} // namespace vantle::test
