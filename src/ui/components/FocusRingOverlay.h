#pragma once

#include <QWidget>

namespace vantle {

// The theme's focus ring over a container that takes the keyboard itself (a
// scroll area, whose arrows and Page keys scroll it), shown while the keys
// put the focus there. It is a child laid over the container, since the
// container's own children would cover a ring painted underneath them.
class FocusRingOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay is owned by `target`.
    static FocusRingOverlay* attach(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRingOverlay(QWidget* target);
    void showRing(bool shown);

    QWidget* m_target;
};

} // namespace vantle
