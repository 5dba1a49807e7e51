/*
 * Shows the keeper's current problem as a banner, reading it again on each change signal and
 * passing the banner's retry request back to the keeper.
 */
#include "ServerProblemLine.h"

#include "store/MCPServerKeeper.h"

namespace vantle {

ServerProblemLine::ServerProblemLine(MCPServerKeeper* keeper, QWidget* parent)
    : FailureBanner(parent), m_keeper(keeper) {
    if (keeper) {
        connect(keeper, &MCPServerKeeper::changed, this, &ServerProblemLine::refresh);
        connect(this, &FailureBanner::retryRequested, keeper, &MCPServerKeeper::retry);
    }
    // The signal tells only of later changes, so the starting state is read here; without a keeper
    // this hides the banner.
    refresh();
}

void ServerProblemLine::refresh() {
    const QString problem = m_keeper ? m_keeper->problem() : QString();
    setMessage(problem);
    setVisible(!problem.isEmpty());
}

} // namespace vantle
