#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

namespace vantle {

// The database writes of card moves, run one after another in the order the
// moves were made, each in a later turn of the event loop than its move.
class CardMoveChain : public QObject {
    Q_OBJECT
public:
    struct Step {
        // The write; throws on failure.
        std::function<void()> write;
        // After a successful write. Needs nothing but what it holds.
        std::function<void()> succeeded;
        // After a failed write, with the error's description.
        std::function<void(const QString& description)> failed;
    };

    CardMoveChain() = default;
    // Writes what is still queued, so no move is lost; nothing is reported.
    ~CardMoveChain() override;

    void append(Step step);
    // Runs every queued step now, in order.
    void runPending();

private:
    void scheduleRun();

    std::deque<Step> m_steps;
    bool m_runScheduled = false;
};

} // namespace vantle
