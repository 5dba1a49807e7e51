#pragma once

#include <QString>

namespace vantle {

// A tooltip that shows `text` exactly as it stands. Qt renders a tooltip
// that looks like markup as rich text, so outside text (a folder, an
// agent's description, a link) that does is handed over escaped instead.
QString plainToolTip(const QString& text);

} // namespace vantle
