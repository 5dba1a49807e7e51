#pragma once

#include <QWidget>

namespace vantle {

// The capture sheet's own small window, apart from the main window: titled
// "Capture Snippet" and closable, neither resizable nor maximisable, 560 ×
// 400 at first. Closing only hides it; the presenter keeps and reuses it.
class SnippetCaptureWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 400;

    explicit SnippetCaptureWindow(QWidget* content);

    // Centres the window on the screen it is on (the primary one at first).
    void centre();

signals:
    // The user closed the window (its title bar's close button).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace vantle
