#include "CardMoveChain.h"
#include "ErrorText.h"

#include <QTimer>

#include <exception>
#include <optional>

namespace vantle {

namespace {
// Runs the write and then `succeeded`; the error's description when the
// write threw.
std::optional<QString> runWrite(const CardMoveChain::Step& step) {
    try {
        step.write();
    } catch (const std::exception& error) {
        return describe(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    if (step.succeeded)
        step.succeeded();
    return std::nullopt;
}
} // namespace

CardMoveChain::~CardMoveChain() {
    while (!m_steps.empty()) {
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        (void)runWrite(step);
    }
}

void CardMoveChain::append(Step step) {
    m_steps.push_back(std::move(step));
    scheduleRun();
}

void CardMoveChain::runPending() {
    // A step's callbacks may run the chain again; each step is taken off
    // before it runs, so every one runs once and in order.
    while (!m_steps.empty()) {
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        if (const std::optional<QString> failure = runWrite(step); failure && step.failed)
            step.failed(*failure);
    }
}

void CardMoveChain::scheduleRun() {
    if (m_runScheduled)
        return;
    m_runScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_runScheduled = false;
        runPending();
    });
}

} // namespace vantle
