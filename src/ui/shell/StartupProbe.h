#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace vantle {

// A measurement aid for the start-up benchmark, on only when the environment
// names VANTLE_STARTUP_PROBE: it watches the GUI thread's event loop for
// stalls and prints one line when the main window first paints and one when
// the start-up work has settled (longest stall, resident memory); the
// program then runs on until it is quit.
class StartupProbe : public QObject {
    Q_OBJECT
public:
    static bool isRequested();
    explicit StartupProbe(QObject* parent = nullptr);
    ~StartupProbe() override;

    // Reports the turn after `window`'s first paint event, as the benchmark's
    // bare window does.
    void watchFirstPaint(QWidget* window);
    // The start-up task ended; reports `settleMs` later.
    void startupFinished(int settleMs);

    static qint64 residentKilobytes();
    // Gaps at least this long are printed one by one.
    static constexpr qint64 kReportedStallMs = 20;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    // How long this thread has run on a core and waited for one so far, 0
    // where unknown.
    struct SchedStat {
        qint64 runningNs = 0;
        qint64 waitingNs = 0;
    };
    SchedStat schedStat() const;

    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    QTimer m_ticker;
    qint64 m_longestStallMs = 0;
    bool m_painted = false;
    int m_schedstat = -1;
    SchedStat m_atTick;
};

} // namespace vantle
