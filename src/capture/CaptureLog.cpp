/*
 * Defines both categories with info as their lowest default level.
 */
#include "CaptureLog.h"

namespace vantle {

Q_LOGGING_CATEGORY(snippetCaptureLog, "vantle.SnippetCapture", QtInfoMsg)
Q_LOGGING_CATEGORY(snippetCaptureViewLog, "vantle.SnippetCaptureView", QtInfoMsg)

} // namespace vantle
