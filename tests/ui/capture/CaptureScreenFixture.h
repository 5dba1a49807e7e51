#pragma once

#include "capture/CaptureFakes.h"
#include "store/StoreTestSupport.h"

#include "capture/CaptureDraft.h"
#include "capture/SnippetCaptureCoordinator.h"
#include "ui/capture/SnippetCapture.h"
#include "ui/capture/SnippetCapturePresenter.h"
#include "ui/capture/SnippetCaptureView.h"
#include "ui/capture/SnippetCaptureWindow.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"

#include "support/TestUtil.h"

#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

inline QString schemeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

// Saves a grab as build/screenshots/<name>-<dark|light>.png.
inline void saveScreenshot(const QImage& image, const QString& name, ColorScheme scheme) {
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    const QString path = dir + name + u'-' + schemeName(scheme) + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The capture as the application makes it, on fake desktop layers, bound to
// an in-memory store.
class CaptureScreenFixture {
public:
    explicit CaptureScreenFixture(bool shortcutGrantable = true)
        : store(std::make_unique<BoardStore>(true, quietServices())) {
        // A sheet of an earlier case may have kept its typed text.
        CaptureDraft::remove();
        shortcut.grantable = shortcutGrantable;
        capture = std::make_unique<SnippetCapture>(reader, trust, &shortcut);
        Fonts::installApplicationFont();
        capture->configure(store.get());
    }

    SnippetCaptureCoordinator& coordinator() const { return capture->coordinator(); }
    SnippetCapturePresenter& presenter() const { return capture->presenter(); }
    SnippetCaptureWindow* window() const { return presenter().window(); }
    SnippetCaptureView* sheet() const { return presenter().sheet(); }

    // Captures and waits until the window shows it.
    bool captureAndShow() {
        const int before = coordinator().triggerCount();
        capture->capture();
        return waitUntil([&] { return coordinator().triggerCount() == before + 1 && window() && window()->isVisible(); });
    }

    // Registers a notes folder that cannot be made, as a person's can be:
    // it lies below a file of the same name as its parent.
    void registerBlockedNotesFolder() {
        const QString archive = QDir::homePath() + QStringLiteral("/Documents/Archive");
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents"));
        QFile blocking(archive);
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
        blocking.close();
        store->folderManager().registerFolder(archive + QStringLiteral("/Notes"));
    }

    // Declared first: the capture is made from them.
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    std::shared_ptr<FakeTrust> trust = std::make_shared<FakeTrust>();
    FakeShortcut shortcut;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<SnippetCapture> capture;
};

} // namespace vantle::test
