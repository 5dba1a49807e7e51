#pragma once

#include <QWidget>

namespace vantle {

// The full-window wait while the user completes a browser sign-in: the
// turning brand glyph above two centred lines. Changes nothing itself.
class AuthLoadingView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Signing you in\u2026";
    static constexpr const char* kMessage = "Complete sign-in in your browser. This window will update automatically.";

    explicit AuthLoadingView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantle
