#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vantle {

// The theme's focus ring round a control from outside its bounds, for a
// control whose label reaches its edges, where a ring inside would cross
// the letters. It is laid over the control by the nearest ancestor with room
// for it (never past a scroll area's viewport, which clips what it shows)
// and follows the control while shown.
class FocusRingHalo : public QWidget {
    Q_OBJECT
public:
    // How far the ring and its gap reach outside the control.
    static qreal outset();

    // The halo goes when `target` does.
    FocusRingHalo(QWidget* target, qreal radius);

    void setShown(bool shown);
    QWidget* target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void watch(bool on);

    QPointer<QWidget> m_target;
    qreal m_radius;
    bool m_shown = false;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace vantle
