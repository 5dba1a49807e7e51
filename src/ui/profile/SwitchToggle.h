#pragma once

#include <QAbstractButton>
#include <QPointer>

namespace vantle {

class FocusRingHalo;

// An on/off switch: a capsule track, lime when on, with a round knob. The
// keyboard's focus ring goes round it from outside, where it cannot be
// mistaken for the track's edge.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshRing();

    bool m_keyboardFocus = false;
    QPointer<FocusRingHalo> m_ring;
};

} // namespace vantle
