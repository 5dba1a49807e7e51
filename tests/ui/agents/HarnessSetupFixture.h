#pragma once

// The adapter set-up views' fixture: stand-in tools and a stand-in npm in
// ~/.local/bin (searched by detection and put ahead of the login shell's
// PATH by the installer), and a board whose local server runs.

#include "SetupTestSupport.h"
#include "agents/AdapterInstallWatch.h"
#include "agents/AdapterInstaller.h"
#include "agents/HarnessDetector.h"
#include "agents/LocalServerRegistration.h"
#include "agents/ProcessGroup.h"
#include "platform/Defaults.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"
#include "ui/agents/CommandLabel.h"
#include "ui/agents/HarnessDetailContent.h"
#include "ui/agents/HarnessSetupGlowContent.h"
#include "ui/agents/HarnessSetupSheet.h"
#include "ui/agents/HarnessTilesView.h"
#include "ui/agents/LocalServerRegistrar.h"
#include "ui/agents/RoundedPanel.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/Sheet.h"
#include "ui/components/VantleSpinner.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"
#include <QApplication>
#include <QAbstractButton>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <csignal>

namespace vantle::test {

using Kind = HarnessStatus::Kind;
using PhaseKind = AdapterInstaller::Phase::Kind;

// A page in a theme colour holding one view, as its screen would.
class Page : public QWidget {
public:
    explicit Page(ThemeColor fill) : m_fill(std::move(fill)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
    }
    void hold(QWidget* view) {
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->addWidget(view);
        column->addStretch(1);
    }
    // As tall as what it holds at its width, as the set-up sheet is: a
    // picture of it shows the content, not an empty page under it.
    void fitContent() {
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        resize(width(), height);
        QApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill.resolved()); }

private:
    ThemeColor m_fill;
};

class HarnessSetupViews : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook();
        home = QDir::homePath();
        bin = home + "/.local/bin";
        QDir(bin).removeRecursively();
        QDir(home + "/npm-prefix").removeRecursively();
        for (const char* file : {"/claude-calls", "/npm-calls", "/npm-pid", "/child"})
            QFile::remove(home + file);
        savedPath = qgetenv("PATH");
        // Only system folders: no agent tool of this machine is seen.
        qputenv("PATH", "/usr/bin:/bin");
        qputenv("npm_config_prefix", (test::sandboxRoot() + "/real-npm-prefix").toUtf8());
        Defaults::standard().remove(HarnessDetector::npmGlobalBinDirKey);
        Defaults::standard().remove(ReduceMotion::kDefaultsKey);
        test::writeTool(bin + "/npm", "echo \"$*\" >> \"$HOME/npm-calls\"\n"
                                      "case \"$1\" in\n"
                                      "  prefix) echo \"$HOME/npm-prefix\" ;;\n"
                                      "  install) . \"$HOME/npm-install.sh\" ;;\n"
                                      "esac\n");
        store = test::storeWithServer();
        ASSERT_TRUE(store->mcpServer());
        port = store->mcpServer()->actualPort();
        ASSERT_NE(port, 0);
    }

    void TearDown() override {
        // A registration still running would outlive the store.
        test::waitUntil([] { return !LocalServerRegistrar::isRunning(); }, 10000);
        LocalServerRegistrar::setRegister({});
        qputenv("PATH", savedPath);
    }

    void tool(const QString& name) { test::writeTool(bin + "/" + name); }
    void claudeRecordingCalls() {
        test::writeTool(bin + "/claude", "echo \"$*\" >> \"$HOME/claude-calls\"\n"
                                         "[ \"$2\" = get ] && exit 1\n"
                                         "exit 0\n");
    }
    void installStep(const QByteArray& script) { test::writeFileAt(home + "/npm-install.sh", script); }
    // npm puts the adapter into its prefix's bin folder.
    void installStepThatAdds(const QString& adapter) {
        installStep("mkdir -p \"$HOME/npm-prefix/bin\"\n"
                    "printf '#!/bin/sh\\n' > \"$HOME/npm-prefix/bin/" +
                    adapter.toUtf8() +
                    "\"\n"
                    "chmod +x \"$HOME/npm-prefix/bin/" +
                    adapter.toUtf8() +
                    "\"\n"
                    "echo 'added 1 package'\n");
    }
    QStringList claudeCalls() const { return test::fileLines(home + "/claude-calls"); }
    QStringList registrationCalls() const {
        return {"mcp get vantle-local", "mcp remove --scope user vantle-local",
                "mcp add --transport http --scope user vantle-local http://localhost:" +
                    QString::number(port) + "/mcp --header Authorization: Bearer token-1"};
    }
    static bool visible(QWidget* w) { return w && w->isVisibleTo(w->window()); }

    QString home;
    QString bin;
    QByteArray savedPath;
    std::unique_ptr<BoardStore> store;
    quint16 port = 0;
};

// Whether every visible label under `root` has the height its text needs at
// its width (a wrapped line cut off below does not).
inline QStringList cutLabels(QWidget* root) {
    QStringList cut;
    for (ThemedLabel* label : root->findChildren<ThemedLabel*>()) {
        if (!label->isVisibleTo(root) || !label->wordWrap())
            continue;
        if (label->height() < label->heightForWidth(label->width()))
            cut << label->fullText() + QStringLiteral(" (%1 high of %2)")
                                           .arg(label->height())
                                           .arg(label->heightForWidth(label->width()));
        // Inside the window: nothing of it lies below the visible part.
        const QRect inRoot(label->mapTo(root, QPoint()), label->size());
        if (!root->rect().contains(inRoot))
            cut << label->fullText() + " (outside)";
    }
    return cut;
}

} // namespace vantle::test
