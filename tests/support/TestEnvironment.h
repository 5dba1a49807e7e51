#pragma once

#include <QString>

namespace vantle::test {

// Points HOME and the XDG folders at a fresh private folder for this process,
// so no test sees the user's files or another test's. Call before Qt starts.
void isolateEnvironment();

// The private folder made by isolateEnvironment().
QString sandboxRoot();

} // namespace vantle::test
