#pragma once

#include <QWidget>

#include <functional>

namespace vantle {

class StyledButton;

// The full-window wait while the user completes a browser sign-in: the
// turning brand glyph above two centred lines, and Cancel, which ends the
// wait (Escape too). It takes the keys when it shows.
class AuthLoadingView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Signing you in\u2026";
    static constexpr const char* kMessage = "Complete sign-in in your browser. This window will update automatically.";

    explicit AuthLoadingView(std::function<void()> onCancel = {}, QWidget* parent = nullptr);

    StyledButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onCancel;
    StyledButton* m_cancel = nullptr;
};

} // namespace vantle
