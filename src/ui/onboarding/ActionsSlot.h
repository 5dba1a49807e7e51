#pragma once

#include <QPointer>
#include <QWidget>

namespace vantle {

// The place of a first-run screen's actions in the screen's layout. The
// actions are a child of the screen that the slot lays over itself or,
// where the screen scrolls, lifts above itself to the bottom of the view: the
// layout places the slot, never the actions, so laying the screen out again
// never takes them out of sight.
class ActionsSlot : public QWidget {
    Q_OBJECT
public:
    ActionsSlot(QWidget* actions, QWidget* screen);

    QWidget* actions() const { return m_actions; }
    // The actions `lift` pixels above the slot (0: on it).
    void setLift(int lift);
    int lift() const { return m_lift; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_actions;
    int m_lift = 0;
};

} // namespace vantle
