#pragma once

#include "FailureBanner.h"

#include <QPointer>

namespace vantle {

class MCPServerKeeper;

// Why the board's local server is not running, with "Retry": shown only
// while its keeper has a problem to tell, and gone once the server runs.
class ServerProblemLine : public FailureBanner {
    Q_OBJECT
public:
    explicit ServerProblemLine(MCPServerKeeper* keeper, QWidget* parent = nullptr);

private:
    void refresh();

    QPointer<MCPServerKeeper> m_keeper;
};

} // namespace vantle
