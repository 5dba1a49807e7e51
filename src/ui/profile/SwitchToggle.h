#pragma once

#include <QAbstractButton>

namespace vantle {

// An on/off switch: a capsule track, lime when on, with a round knob.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantle
