#pragma once

#include <QWidget>

class QScrollArea;

namespace vantle {

// The capture sheet's own small window, apart from the main window: titled
// "Capture Snippet" and closable, neither resizable nor maximisable, 560 ×
// 400 at first, taller when the sheet needs it, never taller than its screen
// (the sheet then scrolls, its footer with Cancel and Save stays whole below
// it). Closing only hides it; the presenter keeps and reuses it.
class SnippetCaptureWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 400;

    // `footer`, when given, stays below the scrolling `content`.
    explicit SnippetCaptureWindow(QWidget* content, QWidget* footer = nullptr);

    // Centres the window on the screen it is on (the primary one at first),
    // its title bar on the screen.
    void centre();
    // The height the sheet needs above the footer: the window grows to it
    // and the footer, as far as the screen has the room, never shrinks.
    void setContentHeight(int height);
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* footer() const { return m_footer; }

signals:
    // The user closed the window (its title bar's close button).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_footer = nullptr;
};

} // namespace vantle
