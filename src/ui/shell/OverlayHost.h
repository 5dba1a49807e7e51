#pragma once

#include <QObject>

class QWidget;

namespace vantle {

// Keeps an overlay widget covering its parent as the parent resizes, and
// above its siblings.
class OverlayHost : public QObject {
public:
    static void cover(QWidget* overlay);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* overlay);
    QWidget* m_overlay;
};

} // namespace vantle
