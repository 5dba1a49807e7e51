#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace vantle {

class VantleSpinner;

// The dimming over the board while a meeting scan runs, with its notice at
// the bottom. It takes no input: the board under it stays usable.
class ScanningOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "Scanning for tasks…";

    explicit ScanningOverlay(QWidget* parent);
    // Fades in or out (instantly under reduce motion).
    void setScanning(bool scanning);
    bool isScanning() const { return m_scanning; }
    QRect noticeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_scanning = false;
    QWidget* m_noticeHost = nullptr;
    VantleSpinner* m_spinner = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation m_animation;
};

} // namespace vantle
