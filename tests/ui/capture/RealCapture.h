#pragma once

// The capture on the desktop's own shortcut and selection reader, as the X11
// capture tests run it, and the keyboard's layout they change.
#include "CaptureScreenFixture.h"

#include "platform/x11/X11GlobalShortcut.h"
#include "platform/x11/X11SelectedTextReader.h"

#include <QProcess>

namespace vantle::test {

// The capture with the desktop's own shortcut and reader; trust is given.
class RealCapture {
public:
    RealCapture()
        : capture(
              std::make_unique<SnippetCapture>(std::make_shared<X11SelectedTextReader>(), trust, &shortcut)) {
        capture->configure(store.get());
    }
    SnippetCaptureCoordinator& coordinator() const { return capture->coordinator(); }
    SnippetCaptureView* sheet() const { return capture->presenter().sheet(); }
    bool shown() const { return capture->presenter().window() && capture->presenter().window()->isVisible(); }

    std::shared_ptr<FakeTrust> trust = std::make_shared<FakeTrust>();
    std::unique_ptr<BoardStore> store = std::make_unique<BoardStore>(true, quietServices());
    X11GlobalShortcut shortcut;
    std::unique_ptr<SnippetCapture> capture;
};

// The keyboard's layout as `setxkbmap` sets it, put back at the end.
class KeyboardLayout {
public:
    KeyboardLayout() {
        QProcess query;
        query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
        query.waitForFinished(5000);
        for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
            if (line.startsWith("layout:"))
                m_original = QString::fromUtf8(line.mid(7).trimmed());
        }
    }
    ~KeyboardLayout() {
        if (!m_original.isEmpty())
            set(m_original);
    }
    static bool set(const QString& layout) {
        return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}) == 0;
    }

private:
    QString m_original;
};

} // namespace vantle::test
