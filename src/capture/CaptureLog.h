#pragma once

#include <QLoggingCategory>

namespace vantle {

// The capture's diagnostics. Debug lines (which carry captured text) are off
// unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(snippetCaptureLog)
Q_DECLARE_LOGGING_CATEGORY(snippetCaptureViewLog)

} // namespace vantle
