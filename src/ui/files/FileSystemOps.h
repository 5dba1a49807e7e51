#pragma once

#include "platform/Error.h"

#include <QString>

#include <functional>

namespace vantle::fsops {

// File-system steps of the files screen that never replace what is there.

// What a step that did not go through found.
enum class Outcome { done, taken };

// Gives the file or folder at `from` the path `to` unless something is
// there already (then `taken`). A file on another file system is copied
// there and then removed; a folder is not moved across. Other failures
// throw Error with the system's reason.
Outcome moveNoReplace(const QString& from, const QString& to);

// Makes the directory `path` (its parent must exist); `taken` when the name
// is. Other failures throw Error with the system's reason.
Outcome makeDirectory(const QString& path);

// Copies the regular file at `source` to the new file `target`; `taken`
// when `target` exists. Anything that is not a regular file (a symbolic
// link, a folder, a pipe, a device) is refused with an Error, and a copy
// cut short is removed again.
Outcome copyRegularFile(const QString& source, const QString& target);

// Runs in a move across file systems once the copy is complete, just before
// it is given its name (`temporary`, then `target`); for tests, which make
// that step fail there. Empty by default.
void setBeforePublishForTesting(std::function<void(const QString& temporary, const QString& target)> hook);

// The system's text for an errno value.
QString reason(int systemError);

} // namespace vantle::fsops
