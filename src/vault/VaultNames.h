#pragma once

#include <QString>

namespace vantle::vaultnames {

// A folder that scans and watches leave out with everything below it: a
// hidden one, or one of the ignored names (letter case counts).
bool isSkippedDirectory(const QString& name);

// A file the index holds: not hidden, with a markdown extension in any
// letter case.
bool isMarkdownFile(const QString& name);

} // namespace vantle::vaultnames
