#pragma once

#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

namespace vantle {

// The keys a menu bar holds go back to the control that had them when its
// window is left. Escape out of a menu opened by its keys (Alt+E) leaves the
// keys on the bar, to walk its menus; when another window takes the keyboard
// then, the bar lets go of its highlight but stays its window's focus, and
// back in the window the words typed would reach the bar, which shows
// nothing and drops them. They go where they were before the bar took them.
class MenuBarFocusReturn : public QObject {
    Q_OBJECT
public:
    // Lives as long as `bar`.
    static void install(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuBarFocusReturn(QMenuBar* bar);
    void giveKeysBack();

    QMenuBar* m_bar;
    // The last control of the bar's window that had the keys, not the bar.
    QPointer<QWidget> m_before;
};

} // namespace vantle
