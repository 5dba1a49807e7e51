#pragma once

class QWidget;

namespace vantle {

// Escape and Ctrl+W close `window` (the settings and about windows), as they
// close any small window of a Linux desktop.
void closeWithEscapeAndCtrlW(QWidget* window);

} // namespace vantle
